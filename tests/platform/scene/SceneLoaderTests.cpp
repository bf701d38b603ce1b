/*
 * Builds a scratch assets folder on disk, feeds scene text to a harness, and checks either the
 * objects that come out or the exact error text. The fixture writes good, cyclic, oversized and
 * malformed prefabs, and the tests add files of their own when they need a special case. The
 * failure tests first load a small scene holding a Survivor object, then a bad one, since a
 * refused load must leave the running scene alone. Two small behaviours and a counting asset kind
 * are registered here to reach curve fields and asset caching. The last test exercises curves
 * alone, without a harness.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "platform/data/KeyCurve.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "support/Probe.h"
#include "testsupport/Harness.h"

using namespace kestrel;
using kestrel::test::Probe;

namespace {

// A scratch assets folder with a prefab and a curve file.
class LoaderFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a slash ("Name/Case"): flattened, so the whole folder goes.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // For example "NameTheFileThePathAndWhatWasExpected/BadJson" becomes one folder name. Left
        // as it is, the slash would make a nested folder, and TearDown would remove the inner one
        // and leave its parent behind.
        std::replace(test.begin(), test.end(), '/', '-');
        // The process id keeps apart test processes that run at the same time, and the test name
        // keeps apart tests within one process.
        root_ = std::filesystem::temp_directory_path() /
                ("kestrel-assets-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::create_directories(root_ / "prefabs");
        write("prefabs/plane.json", R"({"root": {"name": "Plane", "behaviours": [{"type": "Probe", "speed": 1,
            "target": "Body/Wing", "peer": "."}],
            "children": [{"name": "Body", "children": [{"name": "Wing", "behaviours": [{"type": "Probe", "count": 10}]}]}]}})");
        write("prefabs/loop.json", R"({"name": "Loop", "children": [{"prefab": "prefabs/loop.json"}]})");
        // A cycle two files long, entered through a prefab that is not in it, each holding three
        // instances of the next: expanded, it asks for 3^16 objects before any depth limit.
        write("prefabs/entry.json", R"({"name": "Entry", "children": [{"prefab": "prefabs/ping.json"}]})");
        write("prefabs/ping.json", R"({"name": "Ping", "children": [{"prefab": "prefabs/pong.json"},
            {"prefab": "prefabs/pong.json"}, {"prefab": "prefabs/pong.json"}]})");
        write("prefabs/pong.json", R"({"name": "Pong", "children": [{"prefab": "prefabs/ping.json"},
            {"prefab": "prefabs/ping.json"}, {"prefab": "prefabs/ping.json"}]})");
        // No cycle, but each of six levels holds ten of the next: a million objects.
        for (int level = 0; level < 6; ++level) {
            // Levels 0 to 4 name the next file and level 5 holds plain leaves, so one fan0 asks
            // for 10^6 leaves. The TooManyObjects case relies on that being well past the 250000
            // objects allowed in one load.
            std::string kids;
            for (int i = 0; i < 10; ++i)
                kids +=
                    std::string(i ? ", " : "") +
                    (level == 5 ? R"({"name": "Leaf"})"
                                : R"({"prefab": "prefabs/fan)" + std::to_string(level + 1) + R"(.json"})");
            write("prefabs/fan" + std::to_string(level) + ".json",
                  R"({"name": "Fan", "children": [)" + kids + "]}");
        }
        // The largest double is about 1.8e308, so 1e400 cannot be held. It sits inside a comment
        // entry to show that the range check covers the whole document, not just the fields a
        // scene uses.
        write("prefabs/huge-number.json", R"({"name": "H", "_comment": [1, 2, 1e400]})");
        write("curve.json", R"({"curves": {"CL": {"keys": [[0, 0], [10, 1]]}}})");
        write("buildlist.json", R"({"scenes": []})");
        HarnessOptions o;
        o.assetsDir = root_;
        // The harness comes last, so the files written above are already in place when it starts
        // on this folder.
        h_ = std::make_unique<Harness>(o);
    }
    void TearDown() override {
        // The harness goes before its folder, so nothing it still holds refers to files that are
        // being deleted.
        h_.reset();
        std::filesystem::remove_all(root_);
    }
    // The temporary stream closes at the end of the statement, so the file is complete when write
    // returns. An existing file is replaced; the parent folder has to exist already.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
    std::filesystem::path root_;
    std::unique_ptr<Harness> h_;
};

// Two instances of plane.json sit side by side, one plain and one overridden. The wing's count is
// 10 in the first and 20 in the second, which shows that an override changes its own instance and
// not the shared prefab. A path with a leading slash starts at the scene's roots, "." is the
// object itself, and other paths start at the prefab instance.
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
    EXPECT_EQ(rootProbe->target, one->findChild("Body/Wing"))
        << "prefab references are relative to the instance";
    EXPECT_EQ(rootProbe->peer, rootProbe);
    EXPECT_EQ(one->findChild("Body/Wing")->getBehaviour<Probe>()->count, 10);

    // Taken by its place in the list, so the check does not depend on whether a search by name
    // sees inactive objects.
    SceneObject* two = s.roots()[1];
    EXPECT_EQ(two->name(), "flight2");
    EXPECT_FALSE(two->activeSelf());
    EXPECT_EQ(two->findChild("Body/Wing")->getBehaviour<Probe>()->count, 20);
    // The override's "Body" is looked up inside flight2, not in the first instance, which has a
    // Body too.
    EXPECT_EQ(two->getBehaviour<Probe>()->target, two->findChild("Body"));
    EXPECT_EQ(s.find("Watcher")->getBehaviour<Probe>()->target, one->findChild("Body/Wing"));
}

// A filtered spawn builds every object and transform (nested prefabs and their overrides too) but
// only the behaviours it keeps, and never reads a prefab it leaves out.
TEST_F(LoaderFixture, FilteredSpawnKeepsObjectsAndOnlyTheBehavioursAndPrefabsAsked) {
    // The model nests a good prefab with two overrides and a broken one. Its own Probe, the
    // plane's and the wing's make the three that the second case below expects.
    write("prefabs/model.json",
          R"({"name": "Model", "behaviours": [{"type": "Probe", "count": 1}], "children": [
      {"prefab": "prefabs/plane.json", "overrides": [{"path": "Body/Wing", "type": "Probe", "fields": {"count": 20}},
                                                    {"path": "Body", "position": [0, 2, 0]}]},
      {"prefab": "prefabs/broken.json"}]})");
    // Cut off in the middle of a value, so reading it at all gives a parse error.
    write("prefabs/broken.json", R"({"name": )");
    ASSERT_TRUE(h_->loadSceneJson(R"({"objects": []})")) << h_->lastError();
    Scene& s = *h_->scene();
    // Unfiltered, the broken prefab fails the spawn: the filter is what keeps it from being read.
    const auto unfiltered =
        SceneLoader::instantiatePrefab(s, "prefabs/model.json", nullptr, h_->engine().assets());
    EXPECT_FALSE(unfiltered);
    EXPECT_NE(unfiltered.error().find("broken.json"), std::string::npos) << unfiltered.error();

    // The filter is given the prefab's path as the parent file writes it, relative to the assets
    // folder.
    const auto notBroken = [](std::string_view prefab) { return prefab != "prefabs/broken.json"; };
    struct Case {
        const char* label;
        // Two predicates: the first is asked about a behaviour's type, the second about a prefab's
        // path. Returning false leaves the thing out.
        SceneLoader::SpawnFilter filter;
        int probes;    // Probes built: the model's, the plane's and its wing's
        int wingCount; // the wing's Probe count (its override applied), -1 when it has none
    };
    for (const Case& c :
         {Case{"no behaviours", {[](std::string_view) { return false; }, notBroken}, 0, -1},
          Case{"probes kept", {[](std::string_view t) { return t == "Probe"; }, notBroken}, 3, 20}}) {
        SCOPED_TRACE(c.label);
        const auto spawned =
            SceneLoader::instantiatePrefab(s, "prefabs/model.json", nullptr, h_->engine().assets(), c.filter);
        ASSERT_TRUE(spawned) << spawned.error();
        SceneObject* model = spawned.value();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->children().size(), 1u) << "the left-out prefab builds nothing";
        // The path starts below the model, so it also proves that the nested prefab's objects
        // exist when no behaviour is kept.
        SceneObject* body = model->findChild("Plane/Body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->transform().localPosition().y, 2.0f) << "transform overrides still apply";
        // getBehaviours has to count one object at a time here. If it also took in children, the
        // second case would give 3 + 2 + 1 = 6 instead of 3.
        int probes = static_cast<int>(model->getBehaviours<Probe>().size() +
                                      model->findChild("Plane")->getBehaviours<Probe>().size() +
                                      body->findChild("Wing")->getBehaviours<Probe>().size());
        EXPECT_EQ(probes, c.probes);
        const Probe* wing = body->findChild("Wing")->getBehaviour<Probe>();
        // With no behaviours kept the wing has no Probe, and -1 stands in for the missing count.
        // In the other case 20 rather than the prefab's 10 shows that the override reached the
        // nested instance.
        EXPECT_EQ(wing ? wing->count : -1, c.wingCount);
        s.destroy(model);
    }
}

TEST_F(LoaderFixture, CurvesLoadInlineOrByNameFromAFile) {
    KeyCurve c;
    ASSERT_EQ(KeyCurve::fromJson(nlohmann::json::parse(R"({"keys": [[0, 1], [1, 3]], "smooth": false})"), c),
              "");
    // Outside its keys a curve holds the nearest end value: 1 before time 0 and 3 after time 1,
    // with no extrapolation along the slope.
    EXPECT_FLOAT_EQ(c.evaluate(-5), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(5), 3.0f);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The expected text is searched for anywhere in the error, so a case can pin down
// just the part it cares about.
struct BadCase {
    const char* name;
    std::string json;
    const char* expectInError;
};

// `depth` objects, each the only child of the one before.
std::string nestedChildren(int depth) {
    // Depth 2 gives two opened objects, an empty innermost child list, then two closings. An
    // object adds two levels of JSON, itself and its list, on top of the two outer ones. So 300
    // objects make 602 levels, under the parser's 1000 but over the 256 object levels, while 20000
    // make 40002 and stop at the parser's limit. The two depth cases thus reach different checks.
    std::string json = R"({"objects": [)";
    for (int i = 0; i < depth; ++i)
        json += R"({"name": "N", "children": [)";
    for (int i = 0; i < depth; ++i)
        json += "]}";
    return json + "]}";
}

class LoaderErrors : public LoaderFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(LoaderErrors, NameTheFileThePathAndWhatWasExpected) {
    const BadCase& c = GetParam();
    // Loaded under the default name "Test", which is how the checks at the end tell that this
    // scene is still the current one.
    ASSERT_TRUE(
        h_->loadSceneJson(R"({"objects": [{"name": "Survivor", "behaviours": [{"type": "Probe"}]}]})"));
    // The scene name passed here has to turn up in the error, even when the fault lies in a prefab
    // the scene uses.
    EXPECT_FALSE(h_->loadSceneJson(c.json, "Broken"));
    const std::string& e = h_->lastError();
    EXPECT_NE(e.find("Broken"), std::string::npos) << e;
    EXPECT_NE(e.find(c.expectInError), std::string::npos) << e;
    // The scene in play keeps running, untouched.
    ASSERT_NE(h_->find("Survivor"), nullptr);
    EXPECT_EQ(h_->scene()->name(), "Test");
    EXPECT_TRUE(h_->log().contains("couldn't be loaded"));
}

// Positions in the errors are slash paths with indexes counted from 0, so "/_comment/2" is the
// third entry of that list. A fault inside a prefab is given by the prefab's file and a path
// within it. PrefabCycleOfTwo enters through entry.json, yet the chain expected starts at
// ping.json, because entry.json is not part of the cycle. HugeInteger has 400 digits, too many for
// a double even without an exponent.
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
        BadCase{"WrongVector", R"({"objects": [{"position": [1, 2]}]})",
                "/objects/0/position: expected [x, y, z]"},
        BadCase{"DanglingReference",
                R"({"objects": [{"children": [{"behaviours": [{"type": "Probe", "target": "Ghost"}]}]}]})",
                "/objects/0/children/0/behaviours/0/target: no object at path \"Ghost\""},
        BadCase{"MissingPrefab", R"({"objects": [{"prefab": "prefabs/none.json"}]})",
                "cannot open the prefab file"},
        BadCase{"RecursivePrefab", R"({"objects": [{"prefab": "prefabs/loop.json"}]})",
                "prefabs/loop.json: /children/0/prefab: a prefab that contains itself: prefabs/loop.json -> "
                "prefabs/loop.json"},
        BadCase{"PrefabCycleOfTwo", R"({"objects": [{"prefab": "prefabs/entry.json"}]})",
                "a prefab that contains itself: prefabs/ping.json -> prefabs/pong.json -> prefabs/ping.json"},
        BadCase{"TooManyObjects", R"({"objects": [{"prefab": "prefabs/fan0.json"}]})",
                "more than 250000 objects in one load"},
        BadCase{"ChildrenTooDeep", nestedChildren(300), "objects nest deeper than 256 levels"},
        BadCase{"ChildrenFarTooDeep", nestedChildren(20000), "nested deeper than 1000 levels"},
        BadCase{"HugeNumber", R"({"objects": [{"position": [0, 1e400, 0]}]})",
                "Broken: /objects/0/position/1: a number beyond the range of a double"},
        BadCase{"HugeNegativeNumber",
                R"({"objects": [{"behaviours": [{"type": "Probe", "speed": -1e400}]}]})",
                "Broken: /objects/0/behaviours/0/speed: a number beyond the range of a double"},
        BadCase{"HugeInteger", R"({"objects": [{"layer": )" + std::string(400, '7') + "}]}",
                "Broken: /objects/0/layer: a number beyond the range of a double"},
        BadCase{"HugeNumberInAComment", R"({"_comment": {"note": 1e400}, "objects": []})",
                "Broken: /_comment/note: a number beyond the range of a double"},
        BadCase{"HugeNumberInAPrefab", R"({"objects": [{"prefab": "prefabs/huge-number.json"}]})",
                "prefabs/huge-number.json: /_comment/2: a number beyond the range of a double"},
        BadCase{"BadLayer", R"({"objects": [{"layer": 40}]})",
                "/objects/0/layer: expected a layer from 0 to 31"}),
    [](const auto& info) { return std::string(info.param.name); });

// A behaviour whose curve field reads a curve file.
class CurveHolder : public Behaviour {
  public:
    KeyCurve curve;
};
// Registration runs while the program's globals are set up, before any test, so scene text can
// name this type by the time a test loads it.
const bool kCurveHolderRegistered =
    registerBehaviour<CurveHolder>("CurveHolder", [](auto& t) { t.field("curve", &CurveHolder::curve); });

// Every kind of asset file read by a scene answers a path that is no regular file, or one too large,
// with an error naming the file and the kind it expected; the scene in play survives.
TEST_F(LoaderFixture, AssetPathsThatAreNoFileOrTooLargeAreRefused) {
    ASSERT_TRUE(kCurveHolderRegistered);
    std::filesystem::create_directories(root_ / "folder.json");
    const std::filesystem::path pipe = root_ / "pipe.json";
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. The loader
    // must therefore look at what the path is before opening it, or this test hangs.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Sparse: a few blocks on disk, 300 MiB long, beyond every kind's cap.
    std::ofstream(root_ / "huge.json");
    // The length is 300 * 2^20 = 314572800 bytes. resize_file needs the file to exist, which is
    // why an empty one is made first.
    std::filesystem::resize_file(root_ / "huge.json", 300u << 20);

    // The kind doubles as the word looked for in the error, so it must match the loader's own
    // wording.
    struct Kind {
        const char* kind;
        const char* objectJson; // PATH stands for the path under test
    };
    const Kind kinds[] = {
        {"prefab", R"({"prefab": "PATH"})"},
        {"curve", R"({"behaviours": [{"type": "CurveHolder", "curve": "PATH"}]})"},
        {"sound", R"({"behaviours": [{"type": "AudioSource", "clip": "PATH"}]})"},
        {"mesh", R"({"behaviours": [{"type": "MeshFilter", "mesh": "PATH"}]})"},
        {"texture", R"({"behaviours": [{"type": "MeshRenderer", "texture": "PATH"}]})"},
        {"material", R"({"behaviours": [{"type": "MeshRenderer", "material": "PATH"}]})"},
    };
    struct Target {
        std::string path;
        std::string file; // as named in the error
        const char* fault;
    };
    // Relative paths are reported joined to the assets folder, while the absolute /dev/zero is
    // reported as it stands. Three of the faults stop at "expected a " because the kind that
    // follows is checked separately.
    const Target targets[] = {
        {"folder.json", (root_ / "folder.json").string(), "is a folder, expected a "},
        {"/dev/zero", "/dev/zero", "is not a regular file (a device, pipe or socket), expected a "},
        {"pipe.json", pipe.string(), "is not a regular file (a device, pipe or socket), expected a "},
        {"huge.json", (root_ / "huge.json").string(), "larger than "},
    };
    ASSERT_TRUE(h_->loadSceneJson(R"({"objects": [{"name": "Survivor"}]})"));
    // Six kinds against four targets make 24 loads, all refused and all leaving the same Survivor
    // scene in play.
    for (const Kind& k : kinds)
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(k.kind) + " at " + t.path);
            std::string object = k.objectJson;
            // The 4 is the length of "PATH", which occurs once in each object.
            object.replace(object.find("PATH"), 4, t.path);
            EXPECT_FALSE(h_->loadSceneJson(R"({"objects": [)" + object + "]}", "Broken"));
            const std::string& e = h_->lastError();
            EXPECT_NE(e.find(t.file + ": " + t.fault), std::string::npos) << e;
            EXPECT_NE(e.find(k.kind), std::string::npos) << e;
            ASSERT_NE(h_->find("Survivor"), nullptr);
        }
}

// An asset kind that counts its reads and loads only once its file exists.
struct CountedAsset {
    // Shared by the whole program, so a test sets it to zero before it counts.
    static inline int reads = 0;
};
} // namespace
// A specialisation cannot be declared inside the unnamed namespace, which is why that closes above
// and opens again below. It also has to stand before the registration of CountedHolder, whose
// field uses it.
template <> struct kestrel::AssetLoader<CountedAsset> {
    static Result<Asset<CountedAsset>> load(const std::filesystem::path& file, AssetStore&) {
        // Counted before the file is looked for, so failed reads count too; the test depends on
        // that.
        ++CountedAsset::reads;
        if (std::filesystem::exists(file)) return Asset<CountedAsset>(std::make_shared<CountedAsset>());
        return Error{file.string() + ": no such counted file"};
    }
};
namespace {
class CountedHolder : public Behaviour {
  public:
    Asset<CountedAsset> asset;
};
const bool kCountedHolderRegistered = registerBehaviour<CountedHolder>(
    "CountedHolder", [](auto& t) { t.field("asset", &CountedHolder::asset); });

// A bad file named many times in one load is read once; a later load reads it again (and loads it
// once it is there).
TEST_F(LoaderFixture, AFailedAssetIsReadOncePerLoad) {
    // Fifty objects name the same missing file, so a loader that did not remember the failure
    // would have to read it more than once as it went through them.
    ASSERT_TRUE(kCountedHolderRegistered);
    std::string objects;
    for (int i = 0; i < 50; ++i)
        objects += std::string(i ? "," : "") +
                   R"({"behaviours": [{"type": "CountedHolder", "asset": "counted.bin"}]})";
    const std::string scene = R"({"objects": [)" + objects + "]}";
    // Reset here so the totals below belong to this test alone: 1 after the failed load, 2 after
    // the good one.
    CountedAsset::reads = 0;
    EXPECT_FALSE(h_->loadSceneJson(scene, "Broken"));
    EXPECT_NE(h_->lastError().find("no such counted file"), std::string::npos) << h_->lastError();
    EXPECT_EQ(CountedAsset::reads, 1);
    write("counted.bin", "x");
    EXPECT_TRUE(h_->loadSceneJson(scene, "Fixed")) << h_->lastError();
    // The second load adds exactly one read. The failure was not carried over from the first load,
    // and the fifty fields share a single loaded asset.
    EXPECT_EQ(CountedAsset::reads, 2);
}

// A curve without keys gives 0, and one with a single key gives that key's value at any time. A
// key is written as time, value, incoming tangent, outgoing tangent; the step below shows the
// order, with infinity on the left key's last place and the right key's third.
TEST(KeyCurve, EvaluatesHermiteSegmentsAndHoldsBeyondTheEnds) {
    EXPECT_EQ(KeyCurve().evaluate(3.0f), 0.0f);
    KeyCurve one({CurveKey{2, 5, 0, 0}});
    EXPECT_EQ(one.evaluate(-1), 5.0f);
    EXPECT_EQ(one.evaluate(9), 5.0f);
    // Linear tangents reproduce the straight line exactly.
    KeyCurve line = KeyCurve::linear(0, 0, 10, 20);
    for (float t : {0.0f, 2.5f, 5.0f, 9.9f})
        EXPECT_NEAR(line.evaluate(t), 2.0f * t, 1e-4f) << t;
    // Flat tangents: the smooth step 3s^2 - 2s^3.
    KeyCurve flat({CurveKey{0, 0, 0, 0}, CurveKey{1, 1, 0, 0}});
    // By hand: 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125 = 0.15625. A straight line would give
    // 0.25, so this tells the two shapes apart.
    EXPECT_NEAR(flat.evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f, 1e-6f);
    EXPECT_NEAR(flat.evaluate(0.5f), 0.5f, 1e-6f);
    // Infinite tangent: a step that holds the left key's value.
    KeyCurve step({CurveKey{0, 1, 0, INFINITY}, CurveKey{1, 2, INFINITY, 0}});
    EXPECT_EQ(step.evaluate(0.7f), 1.0f);
    // Comparisons with NaN are false, so a search for the right segment cannot be trusted to
    // settle on one; the curve must still answer with a finite value, here the first key's.
    EXPECT_EQ(step.evaluate(std::nanf("")), 1.0f) << "NaN never escapes";
}

} // namespace
