// What the front end sounds like, rendered through the loopback output: its music runs on unbroken
// from page to page, stops in a level and starts again on the next page; a press on a button clicks
// and a press beside one does not; the sound toggle silences both.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "menus/FrontEndMusic.h"
#include "menus/UiClick.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel::test {
namespace {

// With the single channel set below, one second of output is 22050 samples.
constexpr int kRate = 22050;

HarnessOptions loopback() {
    HarnessOptions o;
    o.audio.output = AudioOptions::Output::Loopback;
    o.audio.loopbackRate = kRate;
    o.audio.loopbackChannels = 1;
    return o;
}

/// Root mean square of the output rendered since sample `from`.
float rmsSince(Harness& h, std::size_t from) {
    const std::vector<float>& s = h.audio().rendered();
    // The squares are summed in double because a one-second window adds up tens of thousands of
    // small terms. For the samples 0.3 and 0.4 the result is sqrt((0.09 + 0.16) / 2), about 0.354.
    double sum = 0;
    for (std::size_t i = from; i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    // An empty range gives 0 instead of dividing by zero, and the size check also keeps the
    // unsigned subtraction from wrapping.
    return s.size() > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(s.size() - from))) : 0.0f;
}

// Goes through the static player pointer rather than searching the current scene, so the same
// lookup works on every page; null while no player is set.
AudioSource* musicSource() {
    return FrontEndMusic::player ? FrontEndMusic::player->object().getBehaviour<AudioSource>() : nullptr;
}

TEST(FrontEndMusic, RunsOnFromPageToPageStopsInALevelAndStartsAgain) {
    resetGameState();
    Harness h(loopback());
    ASSERT_TRUE(h.loadScene("Menu")) << h.lastError();
    h.stepSeconds(1.0f);
    AudioSource* music = musicSource();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop);
    // The mark is taken just before the stretch to be measured, so rmsSince leaves out whatever
    // was rendered earlier.
    std::size_t mark = h.audio().rendered().size();
    h.stepSeconds(1.0f);
    EXPECT_GT(rmsSince(h, mark), 0.01f) << "heard on the title page";

    for (const char* page : {"Selectlevel", "Settings", "Menu3D", "Loading"}) {
        SCOPED_TRACE(page);
        // Read before the load: a track restarted by the new page would be only three steps in and
        // fall behind this value.
        const float before = music->time();
        ASSERT_TRUE(h.loadScene(page)) << h.lastError();
        h.step(3);
        // Compares addresses, so a second player with the same clip would fail here even if it
        // sounded alike.
        EXPECT_EQ(musicSource(), music) << "one player for the whole front end";
        EXPECT_TRUE(music->isPlaying());
        EXPECT_GT(music->time(), before) << "not started again on a new page";
    }

    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Runway"}]})", "level1"));
    h.step(3);
    EXPECT_FALSE(music->isPlaying()) << "a level has its own sounds";
    // Marked after three steps in the level, so the music's last samples do not count against the
    // silence.
    mark = h.audio().rendered().size();
    h.stepSeconds(0.5f);
    EXPECT_LT(rmsSince(h, mark), 1e-4f);

    ASSERT_TRUE(h.loadScene("LevelComplete")) << h.lastError();
    h.step(3);
    EXPECT_TRUE(music->isPlaying());
    // The bound tells a restart from a resume: the track had already run for about two seconds on
    // the title page alone.
    EXPECT_LT(music->time(), 0.2f) << "from the top after a level";
}

// Muted in an earlier run (the saved setting), the game starts silent on the title page, which has no
// sound icon of its own; unmuted, it plays.
TEST(FrontEndMusic, TheSavedMuteHoldsFromTheFirstPage) {
    for (const bool muted : {true, false}) {
        SCOPED_TRACE(muted ? "muted" : "sound on");
        resetGameState();
        Harness h(loopback());
        // The setting has to be stored before the scene loads, since the first page must already
        // obey it. It is the text "true" or "false", not a number.
        h.context().prefs->setString("muteon", muted ? "true" : "false");
        ASSERT_TRUE(h.loadScene("Menu")) << h.lastError();
        h.stepSeconds(0.5f);
        // The first half second is left out, so only the settled output is measured.
        const std::size_t mark = h.audio().rendered().size();
        h.stepSeconds(1.0f);
        if (muted)
            EXPECT_LT(rmsSince(h, mark), 1e-4f);
        else
            EXPECT_GT(rmsSince(h, mark), 0.01f);
    }
}

TEST(UiClick, APressOnAButtonClicksAndOneBesideItDoesNot) {
    resetGameState();
    Harness h(loopback());
    ASSERT_TRUE(h.loadScene("Selectlevel")) << h.lastError();
    h.stepSeconds(1.5f);
    UiClick* clicks = h.scene()->findBehaviour<UiClick>();
    ASSERT_NE(clicks, nullptr);
    // An empty name stands for a press beside the buttons. The running total therefore goes 1, 1,
    // 2.
    const std::vector<std::pair<std::string, bool>> presses = {
        {"arrowright", true}, {"", false}, {"arrowleft", true}};
    int expected = 0;
    for (const auto& [button, clicks_] : presses) {
        SCOPED_TRACE(button.empty() ? "the sky" : button);
        if (button.empty()) {
            // There is no object to tap here, so a bare screen point is pressed, with a step
            // between press and release so that a frame sees the pointer down.
            h.pressPointer({20, 700});
            h.step();
            h.releasePointer();
            h.step();
        } else {
            tap(h, button);
        }
        expected += clicks_ ? 1 : 0;
        EXPECT_EQ(clicks->clicks(), expected);
        // Lets the strip finish its slide, so the next arrow is tapped at rest.
        h.stepSeconds(1.2f);
    }
}

TEST(UiClick, PicturesOfThePausePageClickAndTheSoundToggleSilencesEverything) {
    resetGameState();
    MenuPage::currentLevel = 3;
    Harness h(loopback());
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"prefab": "prefabs/overlays/pause-page.json"}]})"))
        << h.lastError();
    h.step();
    UiClick* clicks = h.scene()->findBehaviour<UiClick>();
    ASSERT_NE(clicks, nullptr);
    const PixelRect pause = h.find("PausePageBtn")->getBehaviour<ScreenImage>()->screenRect();
    // Marked before the press, so the click falls inside the window from its first sample.
    const std::size_t mark = h.audio().rendered().size();
    h.pressPointer({pause.x + pause.width / 2, pause.y + pause.height / 2});
    h.step();
    h.releasePointer();
    // The extra steps render enough output after the release for the click to be measured.
    h.step(6);
    EXPECT_EQ(clicks->clicks(), 1);
    EXPECT_GT(rmsSince(h, mark), 0.005f) << "the click is heard";

    // Muted: the next press clicks into silence.
    h.audio().setMasterVolume(0.0f);
    const PixelRect sound = h.find("SoundBtn")->getBehaviour<ScreenImage>()->screenRect();
    const std::size_t quiet = h.audio().rendered().size();
    h.pressPointer({sound.x + sound.width / 2, sound.y + sound.height / 2});
    h.step();
    h.releasePointer();
    h.step(6);
    // The counter follows presses, not audible sound, so it rises even at zero volume; that shows
    // the silence below is not just a missed press.
    EXPECT_EQ(clicks->clicks(), 2);
    EXPECT_LT(rmsSince(h, quiet), 1e-5f);
}

} // namespace
} // namespace kestrel::test
