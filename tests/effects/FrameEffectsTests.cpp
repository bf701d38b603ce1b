/*
 * Runs the frame-cycling behaviours inside small scenes and reads what they leave on the
 * projector, light or mesh renderer. Each test loads its scene from JSON and steps the harness,
 * mostly by exactly one animation interval, so that one step means one frame. The first such step
 * already advances the animation, which is why the expected lists begin at frame 1 and not 0. The
 * controller test also feeds key presses, which must be in place before the step that is to see
 * them.
 */
#include <gtest/gtest.h>

#include "effects/FrameEffects.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Makes n one-pixel textures named tex0, tex1 and so on; the controller test tells frames apart by
// these names, so the pixels do not matter.
std::vector<Asset<Texture>> textures(int n) {
    std::vector<Asset<Texture>> out;
    for (int i = 0; i < n; ++i) {
        auto t = std::make_shared<Texture>(1, 1);
        t->setName("tex" + std::to_string(i));
        out.push_back(t);
    }
    return out;
}

} // namespace

TEST(AnimatedBlobShadow, CyclesTheProjectorMaterialOneFramePerInterval) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Blob", "behaviours": [{"type": "Projector"},
        {"type": "AnimatedBlobShadow", "_animationInterval": 0.1, "_numAnimationFrames": 3, "_materials": [
         "materials/effects/blob0.json", "materials/effects/blob1.json", "materials/effects/blob2.json"]}]}]})"))
        << h.lastError();
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        // The step equals the interval, so the material changes on each pass; with three frames
        // the third step wraps back to blob0.
        h.step(1, 0.1f);
        seen.push_back(h.find("Blob")->getBehaviour<Projector>()->material->name);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"blob1", "blob2", "blob0", "blob1", "blob2"})) << "looping";
    EXPECT_EQ(h.log().count(LogLevel::Warning), 0u);
}

TEST(AnimatedBlobShadow, MissingComponentsAreReportedAndLeaveTheBehaviourInert) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "NoProjector", "behaviours": [{"type": "AnimatedBlobShadow", "_numAnimationFrames": 2}]},
        {"name": "NoLight", "behaviours": [{"type": "AnimatedLightCookie", "_numAnimationFrames": 2}]},
        {"name": "NoRefs", "behaviours": [{"type": "AnimatedBlobShadowAlign"}]}]})"))
        << h.lastError();
    // Counted after the load and before any step: the start reports are already in the log by
    // then, so the three steps below can be measured as a difference.
    const size_t lightLines = h.log().count("AlignWith: invalid light source");
    h.step(3);
    // A missing component is reported once and not again over the three frames. Both behaviours
    // use the same AlignWith prefix, so the component name is what tells the two lines apart.
    EXPECT_EQ(h.log().count("AlignWith: missing Projector component"), 1u);
    EXPECT_EQ(h.log().count("AlignWith: missing Light component"), 1u);
    // The aligner reports both at start, then the light's line (tested first) once per frame.
    EXPECT_GE(lightLines, 1u);
    EXPECT_EQ(h.log().count("AlignWith: invalid light source"), lightLines + 3u);
    EXPECT_EQ(h.log().count("AlignWith: invalid blob shadow projector"), 1u);
}

TEST(AnimatedBlobShadowAlign, FlipsMaterialsAndPointsProjectorAndLightAlongTheirLine) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Sun", "position": [0, 10, 0], "behaviours": [{"type": "Light"}]},
        {"name": "Blob", "position": [3, 6, 0], "behaviours": [{"type": "Projector"}]},
        {"name": "Driver", "behaviours": [{"type": "AnimatedBlobShadowAlign", "_lightSource": "Sun",
          "_blobShadowProjector": "Blob", "_animationInterval": 0.1, "_numAnimationFrames": 2,
          "_materials": ["materials/effects/blob0.json", "materials/effects/blob1.json"]}]}]})"))
        << h.lastError();
    h.step(1, 0.1f);
    EXPECT_EQ(h.find("Blob")->getBehaviour<Projector>()->material->name, "blob1");
    // Blob minus Sun is (3, 6, 0) - (0, 10, 0) = (3, -4, 0), of length 5; scaled by 0.2 it is the
    // unit direction from the light to the projector, which both objects must face along.
    const Vec3 along = Vec3{3, -4, 0} * 0.2f;
    for (const char* n : {"Blob", "Sun"}) {
        const Vec3 f = h.find(n)->transform().forward();
        EXPECT_NEAR(f.x, along.x, 1e-4f) << n;
        EXPECT_NEAR(f.y, along.y, 1e-4f) << n;
    }
    EXPECT_EQ(h.log().count(LogLevel::Error), 0u);
}

TEST(AnimatedLightCookie, CyclesTheCookieOfItsLight) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Lamp", "behaviours": [{"type": "Light"},
        {"type": "AnimatedLightCookie", "_animationInterval": 0.05, "_numAnimationFrames": 2,
         "_cookieTextures": ["textures/effects/cookie0.png", "textures/effects/cookie1.png"]}]}]})"))
        << h.lastError();
    // Loaded from the same context and paths as the scene's own cookies, because the loop compares
    // pointers and so relies on both sides sharing one texture object.
    const Asset<Texture> frames[] = {
        h.context().assets.load<Texture>("textures/effects/cookie0.png").valueOr(nullptr),
        h.context().assets.load<Texture>("textures/effects/cookie1.png").valueOr(nullptr)};
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        h.step(1, 0.05f);
        const Asset<Texture>& c = h.find("Lamp")->getBehaviour<Light>()->cookie;
        // A cookie that is neither frame is recorded as -1, which shows up as a mismatch in the
        // list below.
        seen.push_back(c == frames[0] ? 0 : c == frames[1] ? 1 : -1);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
}

TEST(AnimationSequenceController, QAndEStartTheSequenceEachWayAndEWinsATie) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Wall", "behaviours": [
        {"type": "MeshFilter", "shape": "Quad"}, {"type": "MeshRenderer"},
        {"type": "AnimationSequenceController", "animationInterval": 0.1, "numAnimationFrames": 3}]}]})"))
        << h.lastError();
    auto* c = h.find("Wall")->getBehaviour<AnimationSequenceController>();
    // The textures are handed over in code after the load, one for each of the three frames,
    // before the first step shows any.
    c->textures = textures(3);
    // Looks up the object and its material afresh at each call, so it reports the texture bound at
    // that moment, or "none" for an empty slot.
    auto shown = [&] {
        auto t = h.find("Wall")->getBehaviour<MeshRenderer>()->material().texture("g_diffuseTex");
        return t ? t->name() : std::string("none");
    };
    h.step(3, 0.1f);
    EXPECT_EQ(c->aniSeq.GetCurrAnimationIndex(), 0) << "nothing moves before a key";
    EXPECT_EQ(shown(), "tex0");

    h.pressKey(Key::Q);
    // One step with Q down is enough to start the run; the four steps after the release go on
    // without the key. Two moves reach frame 2, so there is time left for the run to end by
    // itself.
    h.step(1, 0.1f);
    h.releaseKey(Key::Q);
    h.step(4, 0.1f);
    EXPECT_TRUE(h.log().contains("animate forward"));
    EXPECT_EQ(c->aniSeq.GetCurrAnimationIndex(), 2) << "runs once to the last frame and stops";
    EXPECT_FALSE(c->aniSeq.IsAnimating());
    EXPECT_EQ(shown(), "tex2");

    h.pressKey(Key::Q);
    h.pressKey(Key::E);
    // The sequence rests on its last frame, so only a backward run can change the index. The step
    // that sees the keys also moves one frame, from 2 to 1.
    h.step(1, 0.1f);
    EXPECT_TRUE(h.log().contains("animate backward"));
    EXPECT_FALSE(c->aniSeq.IsAnimatingForward()) << "E wins when both go down together";
    EXPECT_EQ(c->aniSeq.GetCurrAnimationIndex(), 1);
}
