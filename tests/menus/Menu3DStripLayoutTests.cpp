// The three-dimensional menu's strips as the player sees them, at rest and on every frame of their
// slides: the plane cards (model, name and figures card) and their names stay apart on the screen,
// each name's shadow is drawn under its name, and the level tiles shown are whole and apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "gamestate/GameEnums.h"
#include "menus/CameraPositions.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Fonts.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

struct Rect {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void add(Vec3 p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    void add(const Rect& r) {
        if (r.empty()) return;
        add(Vec3{r.x0, r.y0, 0});
        add(Vec3{r.x1, r.y1, 0});
    }
    bool empty() const { return x0 > x1; }
    bool overlaps(const Rect& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    bool onScreen(float w, float h) const { return x1 > 0 && x0 < w && y1 > 0 && y0 < h; }
};

std::string describe(const Rect& r) {
    return "[" + std::to_string(static_cast<int>(r.x0)) + ".." + std::to_string(static_cast<int>(r.x1)) +
           " x " + std::to_string(static_cast<int>(r.y0)) + ".." + std::to_string(static_cast<int>(r.y1)) +
           "]";
}

class StripLayout : public ::testing::TestWithParam<std::pair<int, int>> {
  protected:
    void SetUp() override {
        resetGameState();
        HarnessOptions o;
        o.width = GetParam().first;
        o.height = GetParam().second;
        h = std::make_unique<Harness>(o);
        h->context().prefs->setInt(GameEnums::TotalUnlockedLevs, 10);
        ASSERT_TRUE(h->loadScene("Menu3D")) << h->lastError();
        h->step();
        menu = h->scene()->findBehaviour<CameraPositions>();
        ASSERT_NE(menu, nullptr);
        menu->press("StartBtn");
        menu->press("LevelBtn");
        h->step(8, 0.25f); // the camera arrives at the level page
    }

    const Camera& camera() { return *Camera::main(h->context()); }

    /// Where the camera shows a box of the object's local frame.
    Rect screenRect(const SceneObject& o, Vec3 lo, Vec3 hi) {
        Rect r;
        const Mat4 m = o.transform().localToWorld();
        for (int i = 0; i < 8; ++i)
            r.add(camera().worldToScreenPoint(
                m.multiplyPoint3x4({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z})));
        return r;
    }
    /// Where the camera shows every mesh drawn under `root`.
    Rect meshesRect(SceneObject& root) {
        Rect r;
        if (!root.activeInHierarchy()) return r;
        const auto* filter = root.getBehaviour<MeshFilter>();
        if (const auto mesh = filter && root.getBehaviour<MeshRenderer>() ? filter->drawnMesh() : nullptr)
            r.add(screenRect(root, mesh->bounds().min, mesh->bounds().max));
        for (SceneObject* c : root.children())
            r.add(meshesRect(*c));
        return r;
    }
    /// Where the camera shows a three-dimensional text's block (laid out as it is drawn).
    Rect textRect(const SceneObject& o) {
        const auto* t = o.getBehaviour<WorldText>();
        if (!t) {
            ADD_FAILURE() << o.name() << " has no three-dimensional text";
            return {};
        }
        Fonts& fonts = h->engine().renderer().fonts();
        FontAtlas* atlas = fonts.atlas(t->fontSize, t->bold);
        if (!atlas) return {};
        const TextLayout layout = fonts.layout(t->text, t->fontSize, t->bold);
        const float k = t->characterSize / static_cast<float>(std::max(1, atlas->lineSkip()));
        const float w = layout.width * k, ht = layout.height * k;
        EXPECT_EQ(t->anchor, TextAnchor::MiddleCenter) << o.name();
        return screenRect(o, {-w / 2, -ht / 2, 0}, {w / 2, ht / 2, 0});
    }

    /// See-through surfaces are drawn far to near by their centres' distance from the camera: a
    /// text's shadow must stay the farther one, or it is drawn over the text.
    void expectShadowUnder(const SceneObject& text, Vec3 eye) {
        const SceneObject* shadow = text.findChild("Shadow");
        ASSERT_NE(shadow, nullptr) << text.name();
        const float textDistance = Vec3::distance(text.transform().position(), eye);
        const float shadowDistance = Vec3::distance(shadow->transform().position(), eye);
        EXPECT_GT(shadowDistance, textDistance + 1e-3f) << text.name() << "'s shadow draws over it";
    }

    /// Checks the plane strip as this frame shows it.
    void checkPlanes(const std::string& when) {
        SCOPED_TRACE(when);
        const float w = static_cast<float>(h->context().screen.width());
        const float ht = static_cast<float>(h->context().screen.height());
        const Vec3 eye = camera().transform().position();
        std::vector<Rect> cards, names;
        const SceneObject& heading = *menu->selectFlight->findChild("Heading");
        if (textRect(heading).onScreen(w, ht)) expectShadowUnder(heading, eye);
        for (SceneObject* plane : menu->airplanes->children()) {
            SceneObject* name = plane->findChild("Name");
            Rect card = meshesRect(*plane);
            const Rect label = textRect(*name);
            card.add(label);
            if (!card.onScreen(w, ht)) continue;
            for (size_t i = 0; i < cards.size(); ++i) {
                EXPECT_FALSE(cards[i].overlaps(card))
                    << plane->name() << " " << describe(card) << " cuts into the card of a plane before it "
                    << describe(cards[i]);
                EXPECT_FALSE(names[i].overlaps(label)) << plane->name() << "'s name overlaps another";
            }
            cards.push_back(card);
            names.push_back(label);
            expectShadowUnder(*name, eye);
        }
    }

    /// At rest the planes stand as evenly spaced as they were loaded, at a stop of the strip.
    void expectPlanesAtAStop(const std::string& when) {
        SCOPED_TRACE(when);
        const auto& planes = menu->airplanes->children();
        const float spacing =
            planes[1]->transform().localPosition().z - planes[0]->transform().localPosition().z;
        EXPECT_NEAR(spacing, 85.0f / 3.0f, 1e-3f);
        for (size_t i = 2; i < planes.size(); ++i)
            EXPECT_NEAR(planes[i]->transform().localPosition().z -
                            planes[i - 1]->transform().localPosition().z,
                        spacing, 1e-3f)
                << planes[i]->name();
        // The strip stops a whole number of places from the middle of the screen (the shared counter
        // can send it past its first plane).
        const float middle = static_cast<float>(h->context().screen.width()) / 2;
        const float x0 = camera().worldToScreenPoint(planes[0]->transform().position()).x;
        const float place = camera().worldToScreenPoint(planes[1]->transform().position()).x - x0;
        EXPECT_NEAR(std::remainder(x0 - middle, place), 0.0f, 0.5f) << "pixels off a stop";
    }

    /// Checks the level tiles as this frame shows them: each one shown whole inside the screen and
    /// apart from the others.
    void checkLevels(const std::string& when) {
        SCOPED_TRACE(when);
        const float w = static_cast<float>(h->context().screen.width());
        std::vector<Rect> tiles;
        for (SceneObject* tile : menu->levelBtns->children()) {
            if (!tile->activeSelf()) continue;
            const Rect r = meshesRect(*tile);
            ASSERT_FALSE(r.empty()) << "tile " << tile->name() << " draws nothing";
            EXPECT_GE(r.x0, 0.0f) << "tile " << tile->name() << " runs off the left edge";
            EXPECT_LE(r.x1, w) << "tile " << tile->name() << " runs off the right edge";
            for (const Rect& other : tiles)
                EXPECT_FALSE(other.overlaps(r)) << "tile " << tile->name() << " overlaps another";
            tiles.push_back(r);
        }
    }

    /// Steps until `seconds` have passed at a frame time that changes from frame to frame (a real
    /// game's frames are not even), checking after each frame.
    template <class Check> void run(float seconds, Check check, const std::string& what) {
        static const float kFrames[] = {1 / 60.0f, 1 / 144.0f, 1 / 30.0f, 1 / 75.0f, 1 / 20.0f, 1 / 50.0f};
        int frame = 0;
        for (float t = 0; t < seconds; ++frame) {
            const float dt = kFrames[frame % 6];
            h->step(1, dt);
            t += dt;
            check(what + ", frame " + std::to_string(frame));
            if (HasFailure()) return;
        }
    }

    std::unique_ptr<Harness> h;
    CameraPositions* menu = nullptr;
};

TEST_P(StripLayout, LevelTilesStayWholeAndApartWhileSliding) {
    auto check = [&](const std::string& when) { checkLevels(when); };
    run(0.5f, check, "at rest");
    const char* presses[] = {"NextBtn", "NextBtn", "NextBtn", "PrewBtn",
                             "NextBtn", "PrewBtn", "PrewBtn", "PrewBtn"};
    for (const char* press : presses) {
        menu->press(press);
        run(1.5f, check, std::string("after ") + press);
    }
}

// Whatever the level strip did before (the strips share one position counter), pressing through
// the plane strip, also before a slide has ended, never lets cards or names run into each other.
TEST_P(StripLayout, PlaneCardsAndNamesStayApartWhileSliding) {
    for (int levelPresses : {0, 3}) {
        SCOPED_TRACE("level strip pressed on " + std::to_string(levelPresses) + " times");
        SetUp();
        for (int i = 0; i < levelPresses; ++i) {
            menu->press("NextBtn");
            h->stepSeconds(1.0f);
        }
        menu->press(levelPresses ? "04" : "01");
        auto check = [&](const std::string& when) { checkPlanes(when); };
        run(2.0f, check, "camera gliding to the plane page");
        struct Press {
            const char* name;
            float wait;
        };
        // A press during a slide adds a place to go: the slide after it takes about twice as long.
        const Press presses[] = {{"PlaneNextBtn", 1.5f}, {"PlaneNextBtn", 0.3f}, {"PlaneNextBtn", 2.5f},
                                 {"PlaneNextBtn", 1.5f}, {"PlanePrewBtn", 0.2f}, {"PlanePrewBtn", 2.5f},
                                 {"PlanePrewBtn", 1.5f}, {"PlanePrewBtn", 1.5f}, {"PlaneNextBtn", 1.5f}};
        for (const Press& p : presses) {
            if (!(p.name == std::string("PlaneNextBtn") ? menu->planeNextBtn : menu->planePrewBtn)
                     ->activeSelf())
                continue;
            menu->press(p.name);
            run(p.wait, check, std::string("after ") + p.name);
            if (HasFailure()) return;
            if (p.wait >= 1.5f) expectPlanesAtAStop(std::string("at rest after ") + p.name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StripLayout, ::testing::Values(std::pair{1280, 720}, std::pair{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace
} // namespace kestrel::test
