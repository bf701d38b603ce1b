// The development scene drawn with real GL offscreen: the glider's planar shadow darkens the runway
// where its vertices say it lies, and the cart's blob shadow darkens the ground under it. The pictures
// are written beside the test binaries for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

int brightness(const ScreenPixels& p, Vec3 screen) {
    const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return -1;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
}

void save(const ScreenPixels& p, const char* name) {
    if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
        writeImageFile(p, std::filesystem::path(dir) / name);
    }
}

Vec3 centroid(const Mesh& m) {
    Vec3 c{};
    for (const Vec3& v : m.positions())
        c += v;
    return c * (1.0f / static_cast<float>(m.vertexCount()));
}

} // namespace

TEST(EffectsScene, PlanarAndBlobShadowsDarkenTheGroundWhereTheyFall) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 640;
    o.height = 360;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    ASSERT_TRUE(h.loadScene("EffectsDev")) << h.lastError();
    h.step(30);
    EXPECT_EQ(h.log().count(LogLevel::Error), 0u);
    save(r.lastPicture(), "effects-dev-glider.png");

    // The wing's shadow centre, on the runway, against the runway a few metres beside it.
    const Camera* cam = Camera::main(h.context());
    ASSERT_NE(cam, nullptr);
    const Vec3 shadowAt = centroid(h.find("Glider Shadow")->getBehaviour<MeshFilter>()->mesh());
    EXPECT_NEAR(shadowAt.y, 0.05f, 1e-3f) << "on the receiver plane, lifted by the bias";
    const int inShadow = brightness(r.lastPicture(), cam->worldToScreenPoint(shadowAt));
    const int beside = brightness(r.lastPicture(), cam->worldToScreenPoint(shadowAt + Vec3{0, 0, 8}));
    ASSERT_GE(inShadow, 0) << "the shadow is in view";
    ASSERT_GE(beside, 0);
    EXPECT_LT(inShadow + 60, beside) << "shadow " << inShadow << ", runway " << beside;

    // The chase camera behind the cart: its blob shadow darkens the ground below it.
    h.pressKey(Key::Tab);
    h.step(2);
    h.releaseKey(Key::Tab);
    h.step(10);
    save(r.lastPicture(), "effects-dev-cart.png");
    const Camera* chase = Camera::main(h.context());
    ASSERT_NE(chase, nullptr);
    ASSERT_EQ(&chase->object(), h.find("ChaseCamera"));
    const Vec3 cart = h.find("Cart")->transform().position();
    const Vec3 ground{cart.x, 0.0f, cart.z};
    // The blob spreads past the cart's sides; sample just beside the body and well away from it.
    const int underBlob = brightness(r.lastPicture(), chase->worldToScreenPoint(ground + Vec3{1.6f, 0, 0}));
    const int open = brightness(r.lastPicture(), chase->worldToScreenPoint(ground + Vec3{4.5f, 0, 0}));
    ASSERT_GE(underBlob, 0);
    EXPECT_LT(underBlob + 30, open) << "blob " << underBlob << ", ground " << open;

    // The overview of the lamps, the crate's aligned blob and the panels, for a look.
    h.pressKey(Key::Tab);
    h.step(2);
    h.releaseKey(Key::Tab);
    h.step(10);
    EXPECT_EQ(&Camera::main(h.context())->object(), h.find("OverviewCamera"));
    save(r.lastPicture(), "effects-dev-overview.png");
}
