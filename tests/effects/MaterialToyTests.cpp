/*
 * Tests behaviours that change the material of their own object over time or on key presses. Each
 * test uses loadOne to put one behaviour on a quad named Thing beside a light named Lamp, then
 * steps the harness and reads the material back. Keys stay down across steps until they are
 * released, and the fade test depends on that.
 */
#include <gtest/gtest.h>

#include "effects/MaterialToys.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Call it after a successful load, with the name of an object that has a MeshRenderer, since the
// lookups are dereferenced directly.
Material& materialOf(Harness& h, const char* name) {
    return h.find(name)->getBehaviour<MeshRenderer>()->material();
}

// The argument is one complete JSON object, placed last in Thing's behaviour list; it can refer to
// the light as "Lamp".
bool loadOne(Harness& h, const std::string& behaviour) {
    return h.loadSceneJson(R"({"objects": [
        {"name": "Lamp", "position": [1, 4, 0], "behaviours": [{"type": "Light"}]},
        {"name": "Thing", "behaviours": [{"type": "MeshFilter", "shape": "Quad"}, {"type": "MeshRenderer"}, )" +
                           behaviour + "]}]}");
}

} // namespace

TEST(materialmove, ScrollsWithGameTimeAndRepeatsAfterFiveSeconds) {
    Harness h;
    ASSERT_TRUE(loadOne(h, R"({"type": "materialmove"})")) << h.lastError();
    // 2.5 s at 0.2 of a texture width per second gives an offset of 0.5.
    h.stepSeconds(2.5f, 0.05f);
    EXPECT_NEAR(materialOf(h, "Thing").textureOffset(Material::kMainTex).x, 0.5f, 1e-3f);
    h.stepSeconds(2.5f, 0.05f);
    const Vec2 off = materialOf(h, "Thing").textureOffset(Material::kMainTex);
    EXPECT_NEAR(off.x, 1.0f, 1e-3f) << "offset 1 shows the texture as it started";
    EXPECT_EQ(off.y, 0.0f);
}

TEST(Vosk_LightingMaterialController, OnlyTheFirstPressedKeyInZXCVBOrderCounts) {
    struct Case {
        const char* label;
        std::vector<Key> keys;
        float diffuse; // -1: not set
        float specular;
    };
    const Case cases[] = {
        {"Z and C together: only the diffuse method", {Key::Z, Key::C}, 0, -1},
        {"X", {Key::X}, 2, -1},
        {"C and B together: C", {Key::C, Key::B}, -1, 3},
        {"V", {Key::V}, -1, 4},
        {"B", {Key::B}, -1, 5},
        {"other keys", {Key::A, Key::N}, -1, -1},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so a float set by an earlier key cannot pass for one set now.
        Harness h;
        ASSERT_TRUE(loadOne(h, R"({"type": "Vosk_LightingMaterialController"})")) << h.lastError();
        for (Key k : c.keys)
            h.pressKey(k);
        h.step();
        const Material& m = materialOf(h, "Thing");
        // Z writes 0, so the value alone could not show whether the property was set; hasFloat
        // separates the two, and -1 stands for absent.
        EXPECT_EQ(m.hasFloat("g_diffuseMethod") ? m.getFloat("g_diffuseMethod") : -1.0f, c.diffuse)
            << c.label;
        EXPECT_EQ(m.hasFloat("g_specularMethod") ? m.getFloat("g_specularMethod") : -1.0f, c.specular)
            << c.label;
    }
}

TEST(Vosk_ShadowOpacityController, FadesWithinZeroToOneAndMovesTheLightAlongX) {
    Harness h;
    ASSERT_TRUE(loadOne(h, R"({"type": "Vosk_ShadowOpacityController", "_movableLight": "Lamp"})"))
        << h.lastError();
    materialOf(h, "Thing").setFloat("_Opacity", 1.0f);
    h.pressKey(Key::N);
    h.pressKey(Key::M); // N wins
    // 150 steps of 0.02 s make 3 s; at 0.5 per second the opacity reaches 0 after 2 s, and the
    // last second shows that it goes no lower.
    h.step(150, 0.02f);
    EXPECT_EQ(materialOf(h, "Thing").getFloat("_Opacity"), 0.0f) << "3 s of N from 1 ends at 0 and stays";
    // M has been held since before the fade, so letting go of N is enough for it to take over.
    h.releaseKey(Key::N);
    h.step(50, 0.02f);
    EXPECT_NEAR(materialOf(h, "Thing").getFloat("_Opacity"), 0.5f, 1e-4f) << "1 s of M from 0";
    h.releaseKey(Key::M);

    h.pressKey(Key::V);
    h.pressKey(Key::B); // V wins
    // 25 steps make 0.5 s, in which x goes from 1 to -3: 8 units per second toward -x.
    h.step(25, 0.02f);
    const Vec3 p = h.find("Lamp")->transform().position();
    EXPECT_NEAR(p.x, 1.0f - 4.0f, 1e-3f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 0.0f);
}
