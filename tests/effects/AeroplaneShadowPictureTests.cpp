// Aeroplane models on a level-like scene cast planar shadows onto the plane of their runway: the
// shadow of the one on the runway darkens the runway beside its wheels, and one in the air throws its
// shadow onto the plane far below it. The picture is written beside the test binaries for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "effects/PlanarShadowRig.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"
#include "testsupport/LevelLikeScene.h"

using namespace kestrel;

namespace {

int brightness(const ScreenPixels& p, Vec3 screen) {
    const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
    if (screen.z <= 0 || x < 0 || y < 0 || x >= p.width || y >= p.height) return -1;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
}

} // namespace

TEST(AeroplaneShadow, EveryAeroplaneCastsOntoTheRunwayPlane) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 960;
    o.height = 540;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": []})"));
    Scene& scene = *h.scene();
    buildLevelLikeScene(scene);
    // The runway's surface is the receiver; the blob shadow is set aside so only the planar ones show.
    scene.createObject("ShadowPlane").transform().setPosition({0, 1.05f, 0});
    h.find("BlobShadow")->setActive(false);
    const char* planes[] = {"Plane1", "Plane2", "Plane3", "Plane4", "Plane5"};
    for (const char* p : planes)
        h.find(p)->addBehaviour<PlanarShadowRig>();
    h.step(3);
    EXPECT_EQ(h.log().count(LogLevel::Warning), 0u);

    const ScreenPixels& pic = r.lastPicture();
    if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
        writeImageFile(pic, std::filesystem::path(dir) / "aeroplane-shadow-runway.png");
    }

    for (const char* p : planes) {
        auto* rig = h.find(p)->getBehaviour<PlanarShadowRig>();
        ASSERT_NE(rig->shadowObject(), nullptr) << p;
        for (const Vec3& v : rig->shadowObject()->getBehaviour<MeshFilter>()->mesh().positions())
            ASSERT_NEAR(v.y, 1.06f, 1e-3f) << p << ": every shadow vertex lies on the runway plane";
    }

    // Under the aeroplane on the runway, the shadow of its wing (the sun is behind and to the right).
    const Camera* cam = Camera::main(h.context());
    ASSERT_NE(cam, nullptr);
    const Mesh& shadow = h.find("Plane1 Shadow")->getBehaviour<MeshFilter>()->mesh();
    Vec3 c{};
    for (const Vec3& v : shadow.positions())
        c += v;
    c = c * (1.0f / static_cast<float>(shadow.vertexCount()));
    const int inShadow = brightness(pic, cam->worldToScreenPoint(c + Vec3{3.5f, 0, 0}));
    const int runway = brightness(pic, cam->worldToScreenPoint(c + Vec3{11, 0, 0}));
    ASSERT_GE(inShadow, 0);
    ASSERT_GE(runway, 0);
    EXPECT_LT(inShadow + 60, runway) << "shadow " << inShadow << ", runway " << runway;
}
