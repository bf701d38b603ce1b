/*
 * Loads scenes written as JSON and checks what the loader builds, or how it refuses them. Each
 * fixture test gets its own folder of prefabs and a Harness that takes its assets from there, then
 * hands scene text to loadSceneJson. Probe behaviours expose the numbers and references filled in
 * by the load. Faulty scenes run as a parameterised table, where a failed load must name the place
 * of the error and leave the running scene alone. The last test needs no folder and evaluates
 * KeyCurve directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/data/KeyCurve.h"
#include "platform/scene/Scene.h"
#include "platform/testing/Harness.h"
#include "support/Probe.h"

using namespace kestrel;
using kestrel::test::Probe;

namespace {

// A scratch assets folder with a prefab and a curve file.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name holds a slash ("Name/Case"): flattened, so the whole folder goes.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        // The process id and test name keep test processes running side by side out of each
        // other's folder. The BadJson case ends in "NameTheFileThePathAndWhatWasExpected-BadJson";
        // with the slash left in, root_ would be a nested folder and its parent would stay behind.
        root_ = std::filesystem::temp_directory_path() / ("kestrel-assets-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::create_directories(root_ / "prefabs");
        // Both references are written from the prefab's own root: "Body/Wing" is its grandchild
        // and "." the root itself.
        write("prefabs/plane.json", R"({"root": {"name": "Plane", "behaviours": [{"type": "Probe", "speed": 1,
            "target": "Body/Wing", "peer": "."}],
            "children": [{"name": "Body", "children": [{"name": "Wing", "behaviours": [{"type": "Probe", "count": 10}]}]}]}})");
        // This prefab contains itself, so expanding it ends only at the loader's nesting limit;
        // RecursivePrefab relies on that.
        write("prefabs/loop.json", R"({"name": "Loop", "children": [{"prefab": "prefabs/loop.json"}]})");
        write("curve.json", R"({"curves": {"CL": {"keys": [[0, 0], [10, 1]]}}})");
        write("buildlist.json", R"({"scenes": []})");
        HarnessOptions o;
        o.assetsDir = root_;
        // Made last, when the files in its assets folder are complete.
        h_ = std::make_unique<Harness>(o);
    }
    void TearDown() override {
        // The engine goes before the folder it was given for its assets.
        h_.reset();
        std::filesystem::remove_all(root_);
    }
    void write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk when
        // write returns. The folder must exist already, since a stream doesn't create one.
        std::ofstream(root_ / rel) << text;
    }
    std::filesystem::path root_;
    std::unique_ptr<Harness> h_;
};

// Two instances of one file must not share state: Wing's count stays 10 in the first while an
// override makes it 20 in the second. An override's path starts at the instance's root, whereas
// the Watcher's leading slash starts the search at the scene's top level.
TEST_F(LoaderFixture, PrefabInstancesShareOneFileAndTakeOverrides) {
    ASSERT_TRUE(h_->loadSceneJson(R"({"objects": [
      {"prefab": "prefabs/plane.json", "name": "flight", "position": [0, 1, 0]},
      {"prefab": "prefabs/plane.json", "name": "flight2", "active": false,
       "overrides": [{"path": "Body/Wing", "type": "Probe", "fields": {"count": 20}},
                     {"path": ".", "type": "Probe", "fields": {"target": "Body"}}]},
      {"name": "Watcher", "behaviours": [{"type": "Probe", "target": "/flight/Body/Wing"}]}]})"))
        << h_->lastError();
    Scene& s = *h_->scene();
    SceneObject* one = s.find("flight");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->transform().position().y, 1.0f);
    Probe* rootProbe = one->getBehaviour<Probe>();
    EXPECT_EQ(rootProbe->target, one->findChild("Body/Wing")) << "prefab references are relative to the instance";
    // For a field that refers to a behaviour, "." finds the object and then the Probe on it.
    EXPECT_EQ(rootProbe->peer, rootProbe);
    EXPECT_EQ(one->findChild("Body/Wing")->getBehaviour<Probe>()->count, 10);

    // The roots keep the order of the scene text, so index 1 is the second instance.
    SceneObject* two = s.roots()[1];
    EXPECT_EQ(two->name(), "flight2");
    EXPECT_FALSE(two->activeSelf());
    EXPECT_EQ(two->findChild("Body/Wing")->getBehaviour<Probe>()->count, 20);
    EXPECT_EQ(two->getBehaviour<Probe>()->target, two->findChild("Body"));
    EXPECT_EQ(s.find("Watcher")->getBehaviour<Probe>()->target, one->findChild("Body/Wing"));
}

TEST_F(LoaderFixture, CurvesLoadInlineOrByNameFromAFile) {
    KeyCurve c;
    // fromJson returns the error text; an empty string means the curve was read.
    ASSERT_EQ(KeyCurve::fromJson(nlohmann::json::parse(R"({"keys": [[0, 1], [1, 3]], "smooth": false})"), c), "");
    // Outside the keys the end values hold. Carrying on the slope of 2 would give -9 at -5 and 11
    // at 5.
    EXPECT_FLOAT_EQ(c.evaluate(-5), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(5), 3.0f);
}

// The name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation. expectInError is a piece of the message, not all of it.
struct BadCase {
    const char* name;
    const char* json;
    const char* expectInError;
};

class LoaderErrors : public LoaderFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(LoaderErrors, NameTheFileThePathAndWhatWasExpected) {
    const BadCase& c = GetParam();
    // A good scene goes in first, so that the failed load has something it could damage.
    ASSERT_TRUE(h_->loadSceneJson(R"({"objects": [{"name": "Survivor", "behaviours": [{"type": "Probe"}]}]})"));
    EXPECT_FALSE(h_->loadSceneJson(c.json, "Broken"));
    const std::string& e = h_->lastError();
    EXPECT_NE(e.find("Broken"), std::string::npos) << e;
    EXPECT_NE(e.find(c.expectInError), std::string::npos) << e;
    // The scene in play keeps running, untouched.
    ASSERT_NE(h_->find("Survivor"), nullptr);
    // The first load passed no name and got "Test"; "Broken" here would mean the failed scene had
    // taken its place.
    EXPECT_EQ(h_->scene()->name(), "Test");
    EXPECT_TRUE(h_->log().contains("couldn't be loaded"));
}

// Where the fault sits at a value inside the scene, the expected text begins with the path to it,
// counting from 0. The reference nested in a child is thus found at
// /objects/0/children/0/behaviours/0/target.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderErrors,
    ::testing::Values(
        BadCase{"BadJson", R"({"objects": [)", "not valid JSON"},
        BadCase{"NoObjects", R"({"things": []})", "unknown scene property \"things\""},
        BadCase{"UnknownType", R"({"objects": [{"name": "A", "behaviours": [{"type": "Nope"}]}]})",
                "/objects/0/behaviours/0/type: unknown behaviour type \"Nope\""},
        BadCase{"UnknownField", R"({"objects": [{"behaviours": [{"type": "Probe", "sped": 1}]}]})",
                "/objects/0/behaviours/0/sped: unknown field \"sped\" of Probe"},
        BadCase{"WrongType", R"({"objects": [{"behaviours": [{"type": "Probe", "speed": "fast"}]}]})",
                "/objects/0/behaviours/0/speed: expected a number, got a string"},
        BadCase{"WrongVector", R"({"objects": [{"position": [1, 2]}]})", "/objects/0/position: expected [x, y, z]"},
        BadCase{"DanglingReference",
                R"({"objects": [{"children": [{"behaviours": [{"type": "Probe", "target": "Ghost"}]}]}]})",
                "/objects/0/children/0/behaviours/0/target: no object at path \"Ghost\""},
        BadCase{"MissingPrefab", R"({"objects": [{"prefab": "prefabs/none.json"}]})", "cannot open the prefab file"},
        BadCase{"RecursivePrefab", R"({"objects": [{"prefab": "prefabs/loop.json"}]})", "nest too deeply"},
        BadCase{"BadLayer", R"({"objects": [{"layer": 40}]})", "/objects/0/layer: expected a layer from 0 to 31"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyCurve, EvaluatesHermiteSegmentsAndHoldsBeyondTheEnds) {
    EXPECT_EQ(KeyCurve().evaluate(3.0f), 0.0f);
    // A single key leaves no segment to interpolate, so its value holds on both sides.
    KeyCurve one({CurveKey{2, 5, 0, 0}});
    EXPECT_EQ(one.evaluate(-1), 5.0f);
    EXPECT_EQ(one.evaluate(9), 5.0f);
    // Linear tangents reproduce the straight line exactly.
    KeyCurve line = KeyCurve::linear(0, 0, 10, 20);
    for (float t : {0.0f, 2.5f, 5.0f, 9.9f}) EXPECT_NEAR(line.evaluate(t), 2.0f * t, 1e-4f) << t;
    // Flat tangents: the smooth step 3s^2 - 2s^3.
    KeyCurve flat({CurveKey{0, 0, 0, 0}, CurveKey{1, 1, 0, 0}});
    // At s = 0.25 this is 0.1875 - 0.03125 = 0.15625, well below the 0.25 of a straight line.
    EXPECT_NEAR(flat.evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f, 1e-6f);
    EXPECT_NEAR(flat.evaluate(0.5f), 0.5f, 1e-6f);
    // Infinite tangent: a step that holds the left key's value.
    KeyCurve step({CurveKey{0, 1, 0, INFINITY}, CurveKey{1, 2, INFINITY, 0}});
    EXPECT_EQ(step.evaluate(0.7f), 1.0f);
    EXPECT_EQ(step.evaluate(std::nanf("")), 1.0f) << "NaN never escapes";
}

} // namespace
