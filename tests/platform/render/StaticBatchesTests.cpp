// Still parts of a group merged per material: what merges, what stays apart, and that the merged
// picture is the picture of the parts drawn one by one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/MeshShapes.h"
#include "platform/render/Renderer.h"
#include "platform/render/StaticBatches.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

struct Parts {
    std::shared_ptr<const Mesh> box = std::make_shared<const Mesh>(shapes::box({1, 1, 1}));
    std::shared_ptr<Material> grey = std::make_shared<Material>(Color{0.5f, 0.5f, 0.5f, 1});
    int keys[8] = {};

    DrawItem item(int part, Vec3 at, std::shared_ptr<const Material> material = nullptr) {
        DrawItem it;
        it.mesh = box;
        it.material = material ? material : grey;
        it.group = this;
        it.part = &keys[part];
        it.inGroup = Mat4::trs(at, Quat::identity(), {1, 1, 1});
        it.localToWorld = it.inGroup;
        return it;
    }
};

TEST(StaticBatches, StillPartsMergePerMaterialAndMovingOrSeeThroughOnesStayApart) {
    Parts p;
    // A copy with equal content draws alike and merges; another colour or a see-through one does not.
    auto sameGrey = std::make_shared<Material>(*p.grey);
    auto red = std::make_shared<Material>(Color{0.8f, 0.1f, 0.1f, 1});
    auto glass = std::make_shared<Material>(Color{0.5f, 0.5f, 0.5f, 0.4f});
    StaticBatches batches;
    float spin = 0;
    auto frame = [&] {
        std::vector<DrawItem> items = {p.item(0, {0, 0, 0}),        p.item(1, {2, 0, 0}, sameGrey),
                                       p.item(2, {4, 0, 0}),        p.item(3, {6, 0, 0}, red),
                                       p.item(4, {8, 0, 0}, glass), p.item(5, {10, 0, 0})};
        // The sixth item (index 5) turns while it spins.
        items[5].inGroup = Mat4::trs({10, 0, 0}, Quat::euler(0, 0, spin), {1, 1, 1});
        batches.apply(items);
        return items;
    };

    auto items = frame();
    EXPECT_EQ(batches.mergedCount(), 1u);
    EXPECT_EQ(batches.mergedParts(), 4u) << "the four grey parts in one mesh";
    EXPECT_EQ(items.size(), 3u) << "the merged grey, the red and the see-through part";
    EXPECT_EQ(items.back().mesh->triangleCount(), 4 * 12);

    // The spinning part is taken out as soon as it moves...
    for (int i = 0; i < 5; ++i) {
        spin += 10;
        items = frame();
    }
    EXPECT_EQ(batches.mergedParts(), 3u);
    EXPECT_EQ(items.size(), 4u);
    // ...and merged again once it has kept still long enough.
    for (int i = 0; i < StaticBatches::kSettleFrames - 1; ++i)
        frame();
    EXPECT_EQ(batches.mergedParts(), 3u) << "not before it has settled";
    frame();
    EXPECT_EQ(batches.mergedParts(), 4u);

    // A part whose material changes leaves the merged mesh.
    sameGrey->color = Color{0.2f, 0.6f, 0.2f, 1};
    frame();
    EXPECT_EQ(batches.mergedParts(), 3u);
}

TEST(StaticBatches, MergedMeshPlacesEachPartAndTurnsMirroredTrianglesBack) {
    Parts p;
    DrawItem plain = p.item(0, {0, 0, 0});
    DrawItem mirrored = p.item(1, {5, 0, 0});
    mirrored.inGroup = Mat4::trs({5, 0, 0}, Quat::identity(), {-2, 1, 1});
    const Mesh m = mergeParts({&plain, &mirrored});
    ASSERT_EQ(m.vertexCount(), 2 * p.box->vertexCount());
    EXPECT_NEAR(m.bounds().min.x, -0.5f, 1e-5f);
    EXPECT_NEAR(m.bounds().max.x, 6.0f, 1e-5f);
    // Every triangle still faces the way its normals point, the mirrored part's too.
    const auto& pos = m.positions();
    const auto& nrm = m.normals();
    const auto& idx = m.indices();
    const Vec3 refA = pos[idx[0]], refB = pos[idx[1]], refC = pos[idx[2]];
    const float refSide = Vec3::dot(Vec3::cross(refB - refA, refC - refA), nrm[idx[0]]);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vec3 a = pos[idx[t]], b = pos[idx[t + 1]], c = pos[idx[t + 2]];
        const float side = Vec3::dot(Vec3::cross(b - a, c - a), nrm[idx[t]]);
        EXPECT_EQ(side > 0, refSide > 0) << "triangle " << t / 3;
    }
}

// One group under a root: a grey hull of turned, scaled and mirrored boxes, a red fin and a
// spinning blade; or the same parts each on its own (nothing to merge). Both must look the same.
std::string sceneJson(bool grouped) {
    const char* parts[] = {
        R"({"name": "Hull", "position": [0, 0, 0], "rotation": [0, 20, 0], "scale": [1, 0.6, 3],
            "behaviours": [{"type": "MeshFilter", "shape": "Box"}, {"type": "MeshRenderer", "color": [0.6, 0.6, 0.6, 1]}]})",
        R"({"name": "WingL", "position": [-1.6, 0, 0.2], "rotation": [0, 0, 8], "scale": [-2.4, 0.15, 1],
            "behaviours": [{"type": "MeshFilter", "shape": "Box"}, {"type": "MeshRenderer", "color": [0.6, 0.6, 0.6, 1]}]})",
        R"({"name": "WingR", "position": [1.6, 0, 0.2], "rotation": [0, 0, -8], "scale": [2.4, 0.15, 1],
            "behaviours": [{"type": "MeshFilter", "shape": "Box"}, {"type": "MeshRenderer", "color": [0.6, 0.6, 0.6, 1]}]})",
        R"({"name": "Fin", "position": [0, 0.7, -1.2], "scale": [0.1, 0.8, 0.6],
            "behaviours": [{"type": "MeshFilter", "shape": "Box"}, {"type": "MeshRenderer", "color": [0.8, 0.1, 0.1, 1]}]})",
        R"({"name": "Blade", "position": [0, 0, 1.7], "scale": [1.4, 0.1, 0.05],
            "behaviours": [{"type": "MeshFilter", "shape": "Box"}, {"type": "MeshRenderer", "color": [0.6, 0.6, 0.6, 1]}]})"};
    std::string objects =
        R"({"name": "Cam", "tag": "MainCamera", "position": [0, 3, -7], "rotation": [20, 0, 0],
        "behaviours": [{"type": "Camera", "fieldOfView": 50}]},
      {"name": "Sun", "rotation": [40, -60, 0], "behaviours": [{"type": "Light", "lightType": "Directional"}]})";
    std::string list;
    for (const char* part : parts)
        list += std::string(list.empty() ? "" : ",") + part;
    if (grouped)
        objects += R"(, {"name": "Plane", "position": [0.3, 0.5, 0], "rotation": [0, 0, 0], "children": [)" +
                   list + "]}";
    else
        objects += ", " + list;
    return R"({"objects": [)" + objects + "]}";
}

TEST(StaticBatches, AMergedGroupLooksLikeItsPartsDrawnAlone) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 320;
    o.height = 180;
    ScreenPixels pictures[2];
    uint64_t drawCalls[2] = {};
    for (int grouped = 0; grouped < 2; ++grouped) {
        Harness h(o);
        Renderer& r = h.engine().renderer();
        KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
        r.setKeepPicture(true);
        ASSERT_TRUE(h.loadSceneJson(sceneJson(grouped != 0))) << h.lastError();
        if (!grouped) {
            // Drawn alone, the parts stand where they stand in the group.
            for (const char* name : {"Hull", "WingL", "WingR", "Fin", "Blade"}) {
                Transform& t = h.find(name)->transform();
                t.setPosition(t.position() + Vec3{0.3f, 0.5f, 0});
            }
        }
        SceneObject* blade = h.find("Blade");
        for (int i = 0; i < 4; ++i) {
            blade->transform().setLocalRotation(Quat::euler(0, 0, 30.0f * static_cast<float>(i)));
            h.step();
        }
        pictures[grouped] = r.lastPicture();
        drawCalls[grouped] = r.device().lastFrameStats().drawCalls;
        if (grouped) {
            EXPECT_EQ(r.staticBatches().mergedCount(), 1u);
            EXPECT_EQ(r.staticBatches().mergedParts(), 3u)
                << "hull and wings; the fin's colour differs, the blade turns";
        }
        if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
            writeImageFile(pictures[grouped],
                           std::filesystem::path(dir) / (grouped ? "batched.png" : "unbatched.png"));
        }
    }
    EXPECT_EQ(drawCalls[1] + 2, drawCalls[0]) << "three parts in one draw";
    ASSERT_EQ(pictures[0].rgba.size(), pictures[1].rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < pictures[0].rgba.size(); ++i)
        if (std::abs(int(pictures[0].rgba[i]) - int(pictures[1].rgba[i])) > 3) ++differing;
    EXPECT_LT(differing, pictures[0].rgba.size() / 2000) << "values that differ by more than 3";
}

} // namespace
} // namespace kestrel
