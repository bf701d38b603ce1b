// Mesh and material files, built-in shapes, and the per-object copies that callers edit.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/render/MeshRenderer.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

// Checks meshes and materials that come from files, built-in shapes and code, and which of their
// data objects share. The fixture writes small asset files to a folder named after the process and
// starts a Harness that uses it as its assets folder. Tests then load by relative path, either
// straight from the asset store or through scene JSON that names the same files. The position
// writer test at the end uses bare Mesh objects and needs no Harness.
class RenderAssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            std::filesystem::temp_directory_path() / ("kestrel-render-assets-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "m");
        // The face runs 1, 4, 3, 2, so its first triangle has edges (0,0,1) and (1,0,1) from
        // corner 1, and their cross product is (0,1,0), straight up. Each position keeps one
        // texture coordinate, so the square needs no more than four vertices.
        write("m/quad.obj", "# a square fanned into two triangles\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\n"
                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 4/4 3/3 2/2\n");
        // Negative face indices count back from the latest vertex: -3 is the first of the three
        // and -1 the last.
        write("m/neg.obj", "v 0 0 0\nv 0 1 0\nv 1 0 0\nf -3 -2 -1\n");
        write("m/tri.json", R"({"positions": [0, 0, 0, 0, 2, 0, 3, 0, 0], "indices": [0, 1, 2]})");
        write("m/red.json",
              R"({"shader": "Unlit", "color": "#ff0000", "floats": {"_Opacity": 0.5}, "scale": [4, 2]})");
        HarnessOptions o;
        o.assetsDir = root_;
        h_ = std::make_unique<Harness>(o);
    }
    void TearDown() override {
        // The Harness goes before the folder, so the engine is gone by the time its asset files
        // are deleted.
        h_.reset();
        std::filesystem::remove_all(root_);
    }
    // Folders are not created here, so `rel` must lie in one that exists. The temporary stream
    // closes at the end of the statement, which puts the text in the file before a following load.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
    AssetStore& assets() { return h_->engine().assets(); }

    std::filesystem::path root_;
    std::unique_ptr<Harness> h_;
};

TEST_F(RenderAssetsTest, ObjAndJsonMeshesLoadWithNormalsFacingOut) {
    const auto quadResult = assets().load<Mesh>("m/quad.obj");
    ASSERT_TRUE(quadResult) << quadResult.error();
    const Asset<Mesh>& quad = quadResult.value();
    EXPECT_EQ(quad->vertexCount(), 4);
    EXPECT_EQ(quad->triangleCount(), 2);
    EXPECT_FLOAT_EQ(quad->bounds().max.z, 1.0f);
    // Wound clockwise seen from above: the computed normals point up.
    for (const Vec3& n : quad->normals())
        EXPECT_NEAR(n.y, 1.0f, 1e-5f);

    const auto neg = assets().load<Mesh>("m/neg.obj");
    ASSERT_TRUE(neg) << neg.error();
    EXPECT_EQ(neg.value()->triangleCount(), 1);

    const auto tri = assets().load<Mesh>("m/tri.json");
    ASSERT_TRUE(tri) << tri.error();
    EXPECT_FLOAT_EQ(tri.value()->bounds().max.x, 3.0f);
    EXPECT_FLOAT_EQ(tri.value()->bounds().max.y, 2.0f);
}

TEST_F(RenderAssetsTest, BadFilesNameTheFileAndTheFault) {
    struct Case {
        const char* file;
        const char* text; // null: not written
        const char* fault;
        // Picks the type to load, since the extension cannot tell: both meshes and materials use
        // .json.
        bool material;
    };
    const Case cases[] = {
        {"m/missing.obj", nullptr, "cannot open", false},
        {"m/badnum.obj", "v 0 zero 0\n", "line 1: expected three numbers", false},
        {"m/far.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\n", "line 3: face corner \"7\" refers to a missing element",
         false},
        {"m/two.obj", "v 0 0 0\nv 1 0 0\nf 1 2\n", "a face needs three corners", false},
        {"m/empty.obj", "# nothing\n", "no triangles", false},
        {"m/shape.stl", "solid", "unknown mesh format", false},
        {"m/range.json", R"({"positions": [0, 0, 0], "indices": [0, 0, 5]})", "refers to vertex 5", false},
        {"m/odd.json", R"({"positions": [0, 0]})",
         "\"positions\": expected an array of numbers in groups of 3", false},
        {"m/shader.json", R"({"shader": "Shiny"})", "\"shader\": expected one of", true},
        {"m/colour.json", R"({"color": "red"})", "\"color\": expected", true},
        {"m/key.json", R"({"colour": [1, 0, 0]})", "\"colour\": unknown key", true},
        {"m/tex.json", R"({"texture": "m/none.png"})", "none.png", true},
        {"m/notjson.json", "{", "not valid JSON", true},
    };
    for (const Case& c : cases) {
        // The null text leaves m/missing.obj absent, which is what brings about its "cannot open".
        if (c.text) write(c.file, c.text);
        bool loaded = false;
        std::string error;
        if (c.material) {
            const auto r = assets().load<Material>(c.file);
            loaded = r.ok();
            error = r.error();
        } else {
            const auto r = assets().load<Mesh>(c.file);
            loaded = r.ok();
            error = r.error();
        }
        EXPECT_FALSE(loaded) << c.file;
        EXPECT_NE(error.find(c.file), std::string::npos) << c.file << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.file << ": " << error;
    }
}

TEST_F(RenderAssetsTest, BuiltInShapesHaveTheirSizes) {
    // The lower-case "sphere" must work like the capitalised names, and the unknown "Teapot" must
    // not make the scene fail to load.
    ASSERT_TRUE(h_->loadSceneJson(R"({"objects": [
      {"name": "Box", "behaviours": [{"type": "MeshFilter", "shape": "Box", "size": [2, 1, 3]}]},
      {"name": "Ball", "behaviours": [{"type": "MeshFilter", "shape": "sphere", "radius": 2}]},
      {"name": "Can", "behaviours": [{"type": "MeshFilter", "shape": "Cylinder", "radius": 1, "height": 4}]},
      {"name": "Pill", "behaviours": [{"type": "MeshFilter", "shape": "Capsule", "radius": 0.5, "height": 3}]},
      {"name": "Tip", "behaviours": [{"type": "MeshFilter", "shape": "Cone", "radius": 1, "height": 2}]},
      {"name": "Floor", "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [10, 1, 20], "segments": 2}]},
      {"name": "Ring", "behaviours": [{"type": "MeshFilter", "shape": "Torus", "radius": 3, "height": 0.5}]},
      {"name": "Blob", "behaviours": [{"type": "MeshFilter", "shape": "Teapot"}]}]})"))
        << h_->lastError();
    struct Case {
        const char* name;
        Vec3 half;
    };
    // Half extents follow from the scene's sizes: the box of 2 x 1 x 3 gives 1, 0.5, 1.5. The
    // capsule's height of 3 includes its caps, hence 1.5. The torus takes `height` as the radius
    // of its tube, so it reaches 3 + 0.5 = 3.5 sideways and 0.5 upwards.
    for (const Case& c : {Case{"Box", {1, 0.5f, 1.5f}}, Case{"Ball", {2, 2, 2}}, Case{"Can", {1, 2, 1}},
                          Case{"Pill", {0.5f, 1.5f, 0.5f}}, Case{"Tip", {1, 1, 1}}, Case{"Floor", {5, 0, 10}},
                          Case{"Ring", {3.5f, 0.5f, 3.5f}}}) {
        auto mesh = h_->find(c.name)->getBehaviour<MeshFilter>()->sharedMesh();
        ASSERT_TRUE(mesh) << c.name;
        const MeshBounds b = mesh->bounds();
        // The tolerance leaves room for round shapes, whose flat faces may stop slightly short of
        // the true radius.
        EXPECT_NEAR(b.max.x, c.half.x, 0.02f) << c.name;
        EXPECT_NEAR(b.max.y, c.half.y, 0.02f) << c.name;
        EXPECT_NEAR(b.max.z, c.half.z, 0.02f) << c.name;
        EXPECT_NEAR(b.min.x, -c.half.x, 0.02f) << c.name;
        EXPECT_EQ(mesh->normals().size(), mesh->positions().size()) << c.name;
    }
    // Two segments a side make three rows of three vertices.
    EXPECT_EQ(h_->find("Floor")->getBehaviour<MeshFilter>()->sharedMesh()->vertexCount(), 9);
    EXPECT_EQ(h_->find("Blob")->getBehaviour<MeshFilter>()->sharedMesh(), nullptr);
    EXPECT_TRUE(h_->log().contains("unknown shape \"Teapot\""));
}

TEST_F(RenderAssetsTest, EditingOneObjectsMeshOrMaterialLeavesTheSharedOnesAlone) {
    ASSERT_TRUE(h_->loadSceneJson(R"({"objects": [
      {"name": "A", "behaviours": [{"type": "MeshFilter", "mesh": "m/quad.obj"},
                                   {"type": "MeshRenderer", "material": "m/red.json"}]},
      {"name": "B", "behaviours": [{"type": "MeshFilter", "mesh": "m/quad.obj"},
                                   {"type": "MeshRenderer", "material": "m/red.json", "color": [1, 1, 1, 0.5]}]}]})"))
        << h_->lastError();
    auto* fa = h_->find("A")->getBehaviour<MeshFilter>();
    auto* fb = h_->find("B")->getBehaviour<MeshFilter>();
    auto* ra = h_->find("A")->getBehaviour<MeshRenderer>();
    auto* rb = h_->find("B")->getBehaviour<MeshRenderer>();
    EXPECT_EQ(fa->sharedMesh(), fb->sharedMesh());

    // A moves its vertices up; B and the file's mesh keep theirs.
    std::vector<Vec3> v = fa->mesh().positions();
    // `v` is a separate copy of the positions, so nothing changes on the mesh until setPositions
    // hands it back.
    for (Vec3& p : v)
        p.y += 2;
    fa->mesh().setPositions(v);
    // Once mesh() has been called on A, its drawn mesh is its own copy, while sharedMesh() still
    // gives the one from the file.
    EXPECT_FLOAT_EQ(fa->drawnMesh()->positions()[0].y, 2.0f);
    EXPECT_FLOAT_EQ(fb->drawnMesh()->positions()[0].y, 0.0f);
    EXPECT_FLOAT_EQ(fa->sharedMesh()->positions()[0].y, 0.0f);

    // The file's values, and B's tint on top of them.
    EXPECT_FLOAT_EQ(ra->drawnMaterial()->color.r, 1.0f);
    EXPECT_FLOAT_EQ(ra->drawnMaterial()->opacity(), 0.5f);
    // The tint's alpha multiplies the file's _Opacity: 0.5 x 0.5 = 0.25. A has no tint and stays
    // at 0.5.
    EXPECT_FLOAT_EQ(rb->drawnMaterial()->opacity(), 0.25f);
    EXPECT_FLOAT_EQ(ra->drawnMaterial()->textureScale().x, 4.0f);

    // A scrolls its texture; B does not.
    ra->material().setTextureOffset({0.5f, 0});
    EXPECT_FLOAT_EQ(ra->drawnMaterial()->textureOffset().x, 0.5f);
    EXPECT_FLOAT_EQ(rb->drawnMaterial()->textureOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(ra->sharedMaterial->textureOffset().x, 0.0f);
    ra->material().setFloat("_Opacity", 1.0f);
    // getFloat gives the file's plain 0.5, not the 0.25 that opacity() works out with the tint.
    EXPECT_FLOAT_EQ(rb->drawnMaterial()->getFloat("_Opacity"), 0.5f);

    // World bounds follow the object's transform.
    h_->find("A")->transform().setPosition({10, 0, 0});
    // The quad spans 0 to 1 in x, so the move puts its left edge at 10. The top at 2 comes from
    // the vertices raised earlier, which shows that the bounds use A's own mesh and not the
    // file's.
    EXPECT_FLOAT_EQ(ra->worldBounds().min.x, 10.0f);
    EXPECT_FLOAT_EQ(ra->worldBounds().max.y, 2.0f);
}

// A deferred position writer runs once per request, at the first read after it, and whatever reads the
// positions (copies and appends included) sees the written ones; a request replaced by new positions
// never runs.
TEST(MeshPositionWriter, RunsOncePerRequestAtTheFirstRead) {
    Mesh mesh;
    mesh.setPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    int runs = 0;
    float y = 5;
    // The writer captures `y` and `runs` by reference, so changing `y` before a request shows in
    // the result which run filled the positions.
    mesh.setPositionWriter([&](Vec3* p, std::size_t n) {
        ++runs;
        for (std::size_t i = 0; i < n; ++i)
            p[i].y = y;
    });
    const uint64_t v0 = mesh.version();
    mesh.requestPositions();
    mesh.requestPositions();
    EXPECT_GT(mesh.version(), v0) << "a request marks the mesh changed for the renderer";
    EXPECT_EQ(runs, 0) << "nothing has read the positions yet";
    EXPECT_EQ(mesh.positions()[2].y, 5.0f);
    EXPECT_EQ(mesh.positions()[0].y, 5.0f);
    EXPECT_EQ(runs, 1) << "two requests, one read: written once";

    y = 7;
    mesh.requestPositions();
    // Copying reads the source, so the pending request is carried out here and not left for the
    // copy.
    const Mesh copy(mesh);
    EXPECT_EQ(copy.positions()[1].y, 7.0f) << "a copy takes the written positions";
    EXPECT_EQ(runs, 2);
    y = 9;
    mesh.requestPositions();
    Mesh built;
    // The identity matrix leaves coordinates as they are, so the 9 can be compared directly.
    built.append(mesh, Mat4::identity());
    EXPECT_EQ(built.positions()[1].y, 9.0f);
    y = 11;
    mesh.requestPositions();
    // Working out bounds is a read as well. Every vertex gets y = 11, so even the minimum is 11.
    mesh.recalculateBounds();
    EXPECT_EQ(mesh.bounds().min.y, 11.0f);
    // One run each for the first read, the copy, the append and the bounds.
    EXPECT_EQ(runs, 4);

    mesh.requestPositions();
    mesh.setPositions({{2, 2, 2}});
    EXPECT_EQ(mesh.positions()[0].y, 2.0f) << "replaced before it was read: the request is dropped";
    EXPECT_EQ(runs, 4);
    y = 3;
    // Replacing the positions dropped the request but not the writer, which now fills the single
    // vertex that is left.
    mesh.requestPositions();
    EXPECT_EQ(mesh.editPositions()[0].y, 3.0f) << "edits start from the written positions";
    EXPECT_EQ(runs, 5);
}

} // namespace
} // namespace kestrel
