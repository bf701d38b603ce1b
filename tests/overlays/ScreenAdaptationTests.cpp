// Aspect-ratio corrections: the multiplier of a wider screen against the authored one, the correction
// of positions, rotations and scales by their weights, and adjustToScreen.
#include "OverlayTestSupport.h"
#include "overlays/UIResolutionSet.h"
#include "platform/engine/HostEngine.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"

namespace kestrel::test {
namespace {

// Builds the scene the correction tests share. The entries go into the UIObjects list and may be
// several, separated by commas; the camera text goes into the Camera behaviour. Object A has
// different numbers on each axis, so a correction applied to the wrong axis shows.
std::string scene(const std::string& entries,
                  const char* camera = R"("orthographic": true, "orthographicSize": 5)") {
    return std::string(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "behaviours": [{"type": "Camera", )") +
           camera + R"(}]},
      {"name": "A", "position": [4, 2, 1], "scale": [2, 3, 4]},
      {"name": "Stretch", "position": [2, 1, 0], "scale": [1, 1, 1], "behaviours": [{"type": "adjustToScreen"}]},
      {"name": "Fix", "behaviours": [{"type": "UIResolutionSet", "DefaultRes": [1280, 720], "UIObjects": [)" +
           entries + R"(]}]}]})";
}

TEST(UIResolutionSet, CorrectsByTheRatioOfAspectRatiosAndEachObjectsWeight) {
    // One UIObjects entry and the pose object A should have afterwards. The part the entry doesn't
    // name must keep its authored values.
    struct Case {
        const char* entry;
        Vec3 position, scale;
    };
    // Both aspect ratios are rounded to three places before dividing: 2340 / 1080 gives 2.167 and
    // 1280 / 720 gives 1.778, so M is about 1.21879. Unrounded ratios would give 1.21875, and the
    // position of 4 * M would then be off by more than the 1e-4 allowed.
    const float M = 2.167f / 1.778f;
    // Each corrected value is the authored one times (M - Multiply). A weight of 0 applies the
    // full factor, 0.2188 takes nearly all of it back so that 4 stays about 4, and 1 leaves only
    // the excess: the Y scale becomes 3 * 0.2188, about 0.656.
    const Case cases[] = {
        {R"({"MainObject": "/A", "transformPropery": "POSITION", "direction": "X", "Multiply": 0})",
         {4 * M, 2, 1},
         {2, 3, 4}},
        {R"({"MainObject": "/A", "transformPropery": "POSITION", "direction": "X", "Multiply": 0.2188})",
         {4.0f * (M - 0.2188f), 2, 1},
         {2, 3, 4}},
        {R"({"MainObject": "/A", "transformPropery": "POSITION", "direction": "XY", "Multiply": 0})",
         {4 * M, 2 * M, 1},
         {2, 3, 4}},
        {R"({"MainObject": "/A", "transformPropery": "SCALE", "direction": "XYZ", "Multiply": 0})",
         {4, 2, 1},
         {2 * M, 3 * M, 4 * M}},
        {R"({"MainObject": "/A", "transformPropery": "SCALE", "direction": "YZ", "Multiply": 1})",
         {4, 2, 1},
         {2, 3 * (M - 1), 4 * (M - 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Harness h(sized(2340, 1080));
        ASSERT_TRUE(h.loadSceneJson(scene(c.entry))) << h.lastError();
        h.step();
        auto* fix = h.find("Fix")->getBehaviour<UIResolutionSet>();
        EXPECT_FLOAT_EQ(fix->defaultAspectRatio, 1.778f);
        EXPECT_FLOAT_EQ(fix->currentAspectRatio, 2.167f);
        EXPECT_NEAR(UIResolutionSet::Multiplier, 1.2188f, 0.0001f);
        EXPECT_FALSE(UIResolutionSet::isDefaultResolution);
        const Transform& t = h.find("A")->transform();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(t.position()[i], c.position[i], 1e-4f) << "position " << i;
            EXPECT_NEAR(t.localScale()[i], c.scale[i], 1e-4f) << "scale " << i;
        }
        // Load steps run before any start: adjustToScreen sees this scene's multiplier.
        EXPECT_NEAR(h.find("Stretch")->transform().position().x, 2 * M, 1e-4f);
        // With neither ShouldScale nor scalexy set, adjustToScreen moves the object but leaves its
        // size alone.
        EXPECT_EQ(h.find("Stretch")->transform().localScale(), (Vec3{1, 1, 1}));
    }
}

TEST(UIResolutionSet, RotationsAreCorrectedAsEulerAngles) {
    const float M = 2.167f / 1.778f;
    std::string text =
        scene(R"({"MainObject": "/A", "transformPropery": "ROTATION", "direction": "XZ", "Multiply": 0})");
    // The rotation is spliced in at A's position text, the one place where these numbers are
    // followed by "scale". If the text in scene() changes, find returns npos and replace throws
    // std::out_of_range.
    const std::string at = R"("position": [4, 2, 1], "scale")";
    text.replace(text.find(at), at.size(), R"("position": [4, 2, 1], "rotation": [20, 0, 30], "scale")");
    Harness h(sized(2340, 1080));
    ASSERT_TRUE(h.loadSceneJson(text)) << h.lastError();
    h.step();
    // The expected angles are about 24.4 and 36.6 degrees. Both are small enough to read back as
    // the same Euler angles, without an equivalent set taking their place.
    const Vec3 e = h.find("A")->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 20.0f * M, 0.01f);
    EXPECT_NEAR(e.y, 0.0f, 0.01f);
    EXPECT_NEAR(e.z, 30.0f * M, 0.01f);
}

// The window changes shape after the scene loaded: the objects are corrected again from their poses
// as loaded, never from the corrected ones, and adjustToScreen follows the new multiplier.
TEST(UIResolutionSet, FollowsAChangeOfScreenShape) {
    // A window size and the multiplier it should lead to.
    struct Step {
        int width, height;
        float multiplier;
    };
    const float M = 2.167f / 1.778f;
    Harness h(sized(2340, 1080));
    ASSERT_TRUE(h.loadSceneJson(
        scene(R"({"MainObject": "/A", "transformPropery": "POSITION", "direction": "X", "Multiply": 0},
                 {"MainObject": "/A", "transformPropery": "SCALE", "direction": "Y", "Multiply": 0})")));
    h.step();
    // Only the NullDevice can be resized by the test, so the cast is checked before use.
    auto* device = dynamic_cast<NullDevice*>(&h.engine().renderer().device());
    ASSERT_NE(device, nullptr);
    // The return to the wide shape is what reveals a correction built on a corrected pose: x would
    // be 4 * M * M, about 5.94, and not 4.88. 1920 x 1080 has the authored ratio and gives 1. The
    // last size comes twice, because a resize to the same shape must change nothing.
    for (const Step s : {Step{2340, 1080, M}, Step{1280, 720, 1.0f}, Step{1920, 1080, 1.0f},
                         Step{2340, 1080, M}, Step{2340, 1080, M}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        device->resize(s.width, s.height);
        h.step(2);
        EXPECT_NEAR(UIResolutionSet::Multiplier, s.multiplier, 1e-4f);
        EXPECT_NEAR(h.find("A")->transform().position().x, 4 * s.multiplier, 1e-4f);
        EXPECT_NEAR(h.find("A")->transform().localScale().y, 3 * s.multiplier, 1e-4f);
        EXPECT_NEAR(h.find("Stretch")->transform().position().x, 2 * s.multiplier, 1e-4f);
    }
}

TEST(UIResolutionSet, TheAuthoredShapeChangesNothing) {
    Harness h(sized(1280, 720));
    ASSERT_TRUE(h.loadSceneJson(
        scene(R"({"MainObject": "/A", "transformPropery": "POSITION", "direction": "XYZ", "Multiply": 0})")));
    h.step();
    EXPECT_TRUE(UIResolutionSet::isDefaultResolution);
    EXPECT_FLOAT_EQ(UIResolutionSet::Multiplier, 1.0f);
    // A factor of 1 must leave the position exactly as loaded, so no tolerance is used.
    EXPECT_EQ(h.find("A")->transform().position(), (Vec3{4, 2, 1}));
}

TEST(UIResolutionSet, WithoutAnOrthographicCameraNothingIsCorrectedAndTheFactorStays) {
    // The multiplier is static and outlives each harness. The test plants 0.5, a value this wide
    // screen wouldn't produce, so finding it again shows that nothing wrote to it.
    UIResolutionSet::Multiplier = 0.5f;
    struct Case {
        const char* camera;
        const char* message;
    };
    for (const Case c : {Case{R"("orthographic": false)", "It works for only OrthoGraphic Cameras"}}) {
        Harness h(sized(2340, 1080));
        ASSERT_TRUE(h.loadSceneJson(
            scene(R"({"MainObject": "/A", "transformPropery": "POSITION", "direction": "X", "Multiply": 0})",
                  c.camera)));
        h.step();
        EXPECT_TRUE(h.log().contains(c.message));
        EXPECT_EQ(UIResolutionSet::Multiplier, 0.5f);
        EXPECT_EQ(h.find("A")->transform().position(), (Vec3{4, 2, 1}));
    }
    // The second way to be without a usable camera: the scene has none at all, which gives a
    // different message but leaves the factor alone too.
    Harness h;
    ASSERT_TRUE(
        h.loadSceneJson(R"({"objects": [{"name": "Fix", "behaviours": [{"type": "UIResolutionSet"}]}]})"));
    h.step();
    EXPECT_TRUE(h.log().contains("No Camera found with the tag MainCamera"));
    EXPECT_EQ(UIResolutionSet::Multiplier, 0.5f);
}

TEST(UIResolutionSet, RoundsHalvesToEvenInDoublePrecision) {
    EXPECT_FLOAT_EQ(UIResolutionSet::round3(1280.0f / 720.0f), 1.778f);
    EXPECT_FLOAT_EQ(UIResolutionSet::round3(0.0625f), 0.062f); // exactly half way: to even
    // 187.5 is a tie as well, but here the even neighbour is the upper one, 188. Together with the
    // line above, this rules out both always rounding halves up and always rounding them down.
    EXPECT_FLOAT_EQ(UIResolutionSet::round3(0.1875f), 0.188f);
}

TEST(adjustToScreen, ScalesAlongXOrXAndYOnlyWhenAsked) {
    // No UIResolutionSet is in this scene, so adjustToScreen works with the value planted here.
    UIResolutionSet::Multiplier = 2.0f;
    struct Case {
        const char* flags;
        Vec3 scale;
    };
    // Without flags only the position changes. ShouldScale doubles the X scale, and scalexy
    // doubles X and Y, so 3 becomes 6. With both set ShouldScale wins, and Y stays 3.
    for (const Case c : {Case{"", {1, 3, 4}}, Case{R"(, "ShouldScale": true)", {2, 3, 4}},
                         Case{R"(, "scalexy": true)", {2, 6, 4}},
                         Case{R"(, "ShouldScale": true, "scalexy": true)", {2, 3, 4}}}) {
        SCOPED_TRACE(c.flags);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(
            std::string(R"({"objects": [{"name": "O", "position": [3, 5, 7], "scale": [1, 3, 4],
          "behaviours": [{"type": "adjustToScreen")") +
            c.flags + "}]}]}"));
        h.step();
        // The X position is doubled from 3 to 6 in all four cases, whatever the flags say about
        // the scale.
        EXPECT_EQ(h.find("O")->transform().position(), (Vec3{6, 5, 7}));
        EXPECT_EQ(h.find("O")->transform().localScale(), c.scale);
    }
}

} // namespace
} // namespace kestrel::test
