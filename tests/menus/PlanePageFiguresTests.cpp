// The plane pages: each aeroplane's own model (drawn only, turning) and its flight-test figures as
// bars against the best of the fleet, read from the file the build writes by flying the flight test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "menus/FlightFigureBars.h"
#include "menus/FlightFigures.h"
#include "menus/PlaneShowcase.h"
#include "platform/data/AssetStore.h"
#include "platform/prefs/AtomicFile.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;

// Feeds small JSON fleets to the figures parser, checks the built file, then opens the two plane
// pages and reads their cards and models back through the scene tree. The parser tests need no
// scene. The page tests run the same checks for each entry of kPages, which turns a plane number
// into that page's object name. Where a test brings its own figures, it writes them to a temporary
// folder and points the harness's assets there before openPlanes loads the scene; only then do
// fillOf and valueOf have cards to read.
constexpr const char* kFixture = R"({"planes": [
  {"name": "Trainer", "topSpeedKnots": 120, "climbFpm": 700, "rollRateDegreesPerSecond": 50},
  {"name": "Racer", "topSpeedKnots": 240, "climbFpm": 1000, "rollRateDegreesPerSecond": 100},
  {"name": "Twin", "topSpeedKnots": 160, "climbFpm": 1400, "rollRateDegreesPerSecond": 40}]})";

// Each bar is divided by the best of its own column, and the best speed, climb and roll need not
// belong to one plane.
TEST(FleetFigures, BarsAreFractionsOfTheBestOfTheFleet) {
    const auto figures = parseFleetFigures(kFixture, "fixture.json");
    // Stops the test here on a refused file, so value() below is only reached on a good result.
    ASSERT_TRUE(figures.ok()) << figures.error();
    struct Case {
        const char* plane;
        float speed, climb, roll;
    };
    // The bests are 240 knots (Racer), 1400 fpm (Twin) and 100 degrees per second (Racer). Trainer
    // is thus 120/240, 700/1400 and 50/100, half in each, and Twin rolls at 40/100 = 0.4. Biplane
    // is not in the fixture: a name the file does not list gets zero bars, not an error.
    for (const Case& c : {Case{"Trainer", 0.5f, 0.5f, 0.5f}, Case{"Racer", 1.0f, 1000.0f / 1400.0f, 1.0f},
                          Case{"Twin", 160.0f / 240.0f, 1.0f, 0.4f}, Case{"Biplane", 0, 0, 0}}) {
        SCOPED_TRACE(c.plane);
        const FigureBars b = figures.value().barsFor(c.plane);
        EXPECT_FLOAT_EQ(b.topSpeed, c.speed);
        EXPECT_FLOAT_EQ(b.climb, c.climb);
        EXPECT_FLOAT_EQ(b.rollRate, c.roll);
    }
}

// A refusal has to say where the fault lies as a path into the JSON, with list entries counted
// from 0, so that a bad entry can be found in the file.
TEST(FleetFigures, BadFilesAreRefusedWithTheFileAndTheFault) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // The cases go from the outside in: text that does not parse, a missing or empty list, an
    // entry without a name, then a figure that is absent, not a number, or not above 0. The last
    // has two valid entries with one name, which is refused rather than letting either of them
    // win.
    for (
        const Case& c : {
            Case{"", "not valid JSON"},
            Case{R"({"planes": [)", "not valid JSON"},
            Case{"[]", "/planes: expected a list"},
            Case{R"({"planes": []})", "/planes: expected a list"},
            Case{R"({"planes": [{"topSpeedKnots": 1, "climbFpm": 1, "rollRateDegreesPerSecond": 1}]})",
                 "/planes/0: expected an object with the aeroplane's \"name\""},
            Case{R"({"planes": [{"name": "A", "climbFpm": 1, "rollRateDegreesPerSecond": 1}]})",
                 "/planes/0/topSpeedKnots: expected a number (A)"},
            Case{
                R"({"planes": [{"name": "A", "topSpeedKnots": "fast", "climbFpm": 1, "rollRateDegreesPerSecond": 1}]})",
                "/planes/0/topSpeedKnots: expected a number"},
            Case{
                R"({"planes": [{"name": "A", "topSpeedKnots": 1, "climbFpm": -5, "rollRateDegreesPerSecond": 1}]})",
                "/planes/0/climbFpm: expected a figure above 0, got -5"},
            Case{
                R"({"planes": [{"name": "A", "topSpeedKnots": 1, "climbFpm": 1, "rollRateDegreesPerSecond": 0}]})",
                "/planes/0/rollRateDegreesPerSecond: expected a figure above 0, got 0"},
            Case{
                R"({"planes": [{"name": "A", "topSpeedKnots": 1, "climbFpm": 1, "rollRateDegreesPerSecond": 1},
                                 {"name": "A", "topSpeedKnots": 2, "climbFpm": 2, "rollRateDegreesPerSecond": 2}]})",
                "/planes/1: \"A\" is listed twice"},
        }) {
        SCOPED_TRACE(c.text);
        const auto r = parseFleetFigures(c.text, "figs.json");
        ASSERT_FALSE(r.ok());
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the file name.
        EXPECT_EQ(r.error().rfind("figs.json", 0), 0u) << r.error();
        // The fault may stand anywhere in the message, so a case can leave out the tail, as the
        // "fast" one does with the plane's name.
        EXPECT_NE(r.error().find(c.fault), std::string::npos) << r.error();
    }
}

// The file the build wrote by flying the flight test: the bars rank the aeroplanes as the flight test
// does (the racer fastest, the twin the best climber, the biplane the quickest roll).
TEST(FleetFigures, TheBuildsFiguresRankTheFleetAsTheFlightTestDoes) {
    AssetStore assets(KESTREL_SOURCE_DIR "/assets");
    const fs::path file = assets.resolveGenerated(kFleetFiguresPath);
#ifdef KESTREL_FLIGHT_FIGURES_BUILT
    // A build set up to fly the flight test has to leave the file, so its absence is a failure
    // here, not a reason to skip.
    if (!fs::exists(file)) FAIL() << "the build wrote no " << file;
#else
    // Returns from the test, so nothing below runs in a build without the figures.
    GTEST_SKIP() << "built with KESTREL_FLIGHT_FIGURES=OFF: no " << file;
#endif
    const auto figures = loadFleetFigures(assets);
    ASSERT_TRUE(figures.ok()) << figures.error();
    const auto& planes = figures.value().planes;
    ASSERT_EQ(planes.size(), 5u);
    // Takes a function that picks one bar and gives the name of the plane where that bar is
    // longest. The comparison is strict and starts from 0, so the first listed plane wins a tie
    // and a zero bar is never picked.
    auto best = [&](auto bar) {
        std::string name;
        float top = 0;
        for (const PlaneFigures& p : planes)
            if (const float v = bar(figures.value().barsFor(p.name)); v > top) top = v, name = p.name;
        // Bars are shares of the fleet's own best, so the longest has to be exactly full; anything
        // less would mean the divisor came from elsewhere.
        EXPECT_FLOAT_EQ(top, 1.0f);
        return name;
    };
    EXPECT_EQ(best([](const FigureBars& b) { return b.topSpeed; }), "Racer");
    EXPECT_EQ(best([](const FigureBars& b) { return b.climb; }), "Twin");
    EXPECT_EQ(best([](const FigureBars& b) { return b.rollRate; }), "Biplane");
}

// Depth first, with the object itself before its children.
void eachObject(SceneObject* o, const std::function<void(SceneObject*)>& fn) {
    fn(o);
    for (SceneObject* c : o->children())
        eachObject(c, fn);
}

// Reads the bar's length back from the x scale of the row's Fill object. A fill that is switched
// off counts as 0, so an empty bar may be either hidden or scaled to nothing.
float fillOf(SceneObject* card, const char* row) {
    SceneObject* fill = card->findChild(std::string(row) + "/Fill");
    return fill && fill->activeSelf() ? fill->transform().localScale().x : 0.0f;
}

// The fallback text equals no expected value, so a card without its text fails the comparison with
// a readable message and no null is followed.
std::string valueOf(SceneObject* card, const char* row) {
    SceneObject* v = card->findChild(std::string(row) + "/Value");
    auto* t = v ? v->getBehaviour<WorldText>() : nullptr;
    return t ? t->text : "(no value text)";
}

/// The figure cards of a plane page, plane 1 to 5.
std::vector<SceneObject*> cardsOf(Harness& h) {
    std::vector<SceneObject*> cards;
    for (FlightFigureBars* b : h.scene()->findBehaviours<FlightFigureBars>())
        cards.push_back(&b->object());
    return cards;
}

/// Loads a plane page and shows its planes (the three-dimensional menu's plane page is hidden until a
/// level is picked).
::testing::AssertionResult openPlanes(Harness& h, const char* scene) {
    // The harness's error travels in the result, so the ASSERT_TRUE at the call prints why the
    // scene did not load.
    if (!h.loadScene(scene)) return ::testing::AssertionFailure() << h.lastError();
    for (SceneObject* root : h.scene()->roots())
        if (root->name() == "SelectFlight") root->setActive(true);
    // Stepped after the switch-on, so that the objects just made active have started before a test
    // looks at them.
    h.step(2);
    return ::testing::AssertionSuccess();
}

// The name function is a plain function pointer, so the lambdas in the table below cannot capture
// anything.
struct Page {
    const char* scene;
    /// Where the planes are, by plane number.
    std::string (*plane)(int);
};
// Plane 3, for example, is "flightupg3" on the first page and "AirPlane3" on the second.
const Page kPages[] = {
    {"TruckSelection", [](int p) { return "flightupg" + std::to_string(p); }},
    {"Menu3D", [](int p) { return "AirPlane" + std::to_string(p); }},
};

// Each plane's figures card shows that plane's figures from the file, bar for bar.
TEST(PlanePages, CardsShowTheFiguresOfTheirPlane) {
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kestrel-figures-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    // The bests are 200 knots, 2000 fpm and 240 degrees per second. The other figures are chosen
    // to give fractions a float holds exactly, such as 125/200 = 0.625 and 750/2000 = 0.375.
    ASSERT_TRUE(writeFileAtomically(dir / kFleetFiguresPath, R"({"planes": [
      {"name": "Trainer", "topSpeedKnots": 100, "climbFpm": 500, "rollRateDegreesPerSecond": 60},
      {"name": "Sports", "topSpeedKnots": 150, "climbFpm": 1250, "rollRateDegreesPerSecond": 90},
      {"name": "Biplane", "topSpeedKnots": 125, "climbFpm": 1000, "rollRateDegreesPerSecond": 240},
      {"name": "Racer", "topSpeedKnots": 200, "climbFpm": 750, "rollRateDegreesPerSecond": 120},
      {"name": "Twin", "topSpeedKnots": 175, "climbFpm": 2000, "rollRateDegreesPerSecond": 30}]})")
                    .ok());
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.scene);
        resetGameState();
        Harness h;
        // Has to come before the page opens, or the cards would start on other figures than the
        // ones written above.
        h.engine().assets().setGeneratedRoot(dir);
        ASSERT_TRUE(openPlanes(h, page.scene));
        const auto cards = cardsOf(h);
        ASSERT_EQ(cards.size(), 5u);
        struct Want {
            int plane;
            float speed, climb, roll;
            const char *speedText, *climbText, *rollText;
        };
        // The plane number is the place in the fleet, 1 for Trainer up to 5 for Twin. The bars
        // show shares, but the texts show the raw figures with their unit and a comma at the
        // thousands: 1000 becomes "1,000 FPM".
        for (const Want& w : {Want{1, 0.5f, 0.25f, 0.25f, "100 KT", "500 FPM", "60 DEG/S"},
                              Want{3, 0.625f, 0.5f, 1.0f, "125 KT", "1,000 FPM", "240 DEG/S"},
                              Want{4, 1.0f, 0.375f, 0.5f, "200 KT", "750 FPM", "120 DEG/S"},
                              Want{5, 0.875f, 1.0f, 0.125f, "175 KT", "2,000 FPM", "30 DEG/S"}}) {
            SCOPED_TRACE(w.plane);
            SceneObject* card = h.find(page.plane(w.plane));
            ASSERT_NE(card, nullptr);
            // The card hangs either beside the named object, under the same parent, or below the
            // object itself. The place beside it is tried first.
            card = card->parent()->findChild("Figures") ? card->parent()->findChild("Figures")
                                                        : card->findChild("Figures");
            ASSERT_NE(card, nullptr);
            EXPECT_FLOAT_EQ(fillOf(card, "Speed"), w.speed);
            EXPECT_FLOAT_EQ(fillOf(card, "Climb"), w.climb);
            EXPECT_FLOAT_EQ(fillOf(card, "Roll"), w.roll);
            EXPECT_EQ(valueOf(card, "Speed"), w.speedText);
            EXPECT_EQ(valueOf(card, "Climb"), w.climbText);
            EXPECT_EQ(valueOf(card, "Roll"), w.rollText);
        }
    }
    fs::remove_all(dir);
}

// Without the file, or with a broken one, the pages still open and pick: empty bars, "--", and one
// warning that names the file.
TEST(PlanePages, MissingOrBrokenFiguresLeaveTheBarsEmpty) {
    struct Case {
        const char* label;
        const char* contents; // null: no file
        const char* logged;
    };
    // Gives each case a folder and so a file path of its own. The warning comes once per process
    // for a file, so a shared path could swallow the later cases' warnings.
    int n = 0;
    // The second text breaks off in the middle of an entry. The third is valid JSON whose only
    // plane has no figures, so it is refused at the first one looked for, the top speed.
    for (const Case& c : {Case{"missing", nullptr, "flight-figures.json: no such file"},
                          Case{"broken", "{\"planes\": [{\"name\": ", "flight-figures.json: not valid JSON"},
                          Case{"no figures", "{\"planes\": [{\"name\": \"Trainer\"}]}",
                               "topSpeedKnots: expected a number"}}) {
        const fs::path dir = fs::temp_directory_path() /
                             ("kestrel-figures-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir / "data");
        // With null contents the data folder exists but stays empty, which is the "no such file"
        // case.
        if (c.contents) {
            ASSERT_TRUE(writeFileAtomically(dir / kFleetFiguresPath, c.contents).ok());
        }
        for (const Page& page : kPages) {
            SCOPED_TRACE(std::string(c.label) + " on " + page.scene);
            resetGameState();
            Harness h;
            h.engine().assets().setGeneratedRoot(dir);
            // Not in the assets folder, so the generated folder is the one read.
            ASSERT_FALSE(fs::exists(h.engine().assets().resolve(kFleetFiguresPath)));
            ASSERT_TRUE(openPlanes(h, page.scene));
            for (SceneObject* card : cardsOf(h))
                for (const char* row : {"Speed", "Climb", "Roll"}) {
                    EXPECT_EQ(fillOf(card, row), 0.0f);
                    EXPECT_EQ(valueOf(card, row), "--");
                }
            // Logged once per process for the file: the first page to read it says so.
            if (page.scene == kPages[0].scene) {
                // The condition above compares pointers, not text. It works because page refers to
                // an element of kPages itself.
                EXPECT_TRUE(h.log().contains(c.logged)) << c.label;
            }
        }
        fs::remove_all(dir);
    }
}

// The models are the level's aeroplanes, drawn only: every plane's own meshes, nothing that flies or
// sounds, fitted to the page's size and turning.
TEST(PlanePages, ShowcasesDrawTheLevelsAeroplanesOnlyAndTurn) {
    // Indexed by plane number less one. The fuselage is enough to tell whose model is shown.
    const char* meshOfPlane[] = {"trainer-fuselage", "sports-fuselage", "biplane-fuselage", "racer-fuselage",
                                 "twin-fuselage"};
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.scene);
        resetGameState();
        Harness h;
        ASSERT_TRUE(openPlanes(h, page.scene));
        for (int p = 1; p <= 5; ++p) {
            SCOPED_TRACE(p);
            SceneObject* plane = h.find(page.plane(p));
            ASSERT_NE(plane, nullptr);
            auto* show = plane->getBehaviourInChildren<PlaneShowcase>(true);
            ASSERT_NE(show, nullptr);
            ASSERT_NE(show->model(), nullptr);
            std::vector<std::string> meshes, others;
            eachObject(show->model(), [&](SceneObject* o) {
                for (const auto& b : o->behaviours()) {
                    const std::string type = TypeRegistry::get().typeOf(*b)->name;
                    // Lists what is allowed rather than what is forbidden, so a behaviour of any
                    // new type on the model fails until it is named here.
                    if (type != "MeshFilter" && type != "MeshRenderer")
                        others.push_back(o->name() + ": " + type);
                }
                // Folder and extension are cut off, leaving names that compare with meshOfPlane.
                if (auto* f = o->getBehaviour<MeshFilter>(); f && f->meshFile)
                    meshes.push_back(fs::path(f->meshFile->name()).stem().string());
            });
            // The message is only evaluated when the check fails, so front() is never called on an
            // empty list.
            EXPECT_TRUE(others.empty()) << others.front();
            EXPECT_NE(std::find(meshes.begin(), meshes.end(), meshOfPlane[p - 1]), meshes.end());
            // Fitted: the drawn model's largest horizontal extent is the showcase's size.
            MeshBounds all{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
            // Measuring in the parent's space leaves its turning out of the box; in world space
            // the extents would change with the heading.
            const Mat4 toShow = show->model()->parent()->transform().worldToLocal(); // the turntable
            eachObject(show->model(), [&](SceneObject* o) {
                auto* r = o->getBehaviour<MeshRenderer>();
                auto* f = o->getBehaviour<MeshFilter>();
                // Parts that are switched off or have no mesh are not seen, so they do not count
                // towards the size.
                if (!r || !f || !f->drawnMesh() || !o->activeInHierarchy()) return;
                const MeshBounds b = f->drawnMesh()->bounds();
                const Mat4 m = toShow * o->transform().localToWorld();
                // Each bit of i picks the low or high side of one axis: i = 5 (binary 101) takes
                // max x, min y and max z. All eight corners are needed, because once a part is
                // rotated its own min and max corners need not be the outermost.
                for (int i = 0; i < 8; ++i) {
                    const Vec3 q = m.multiplyPoint3x4(
                        {i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z});
                    all.min = {std::min(all.min.x, q.x), std::min(all.min.y, q.y), std::min(all.min.z, q.z)};
                    all.max = {std::max(all.max.x, q.x), std::max(all.max.y, q.y), std::max(all.max.z, q.z)};
                }
            });
            // Read before the steps: 60 frames are one second, so the change in heading is the
            // speed in degrees per second.
            const float heading = show->heading();
            h.step(60);
            EXPECT_NEAR(show->heading() - heading, show->DegreesPerSecond, 0.5f);
            // Only width and length are fitted, within one per cent; the height plays no part. The
            // centre has to lie on the turning axis, or the model would swing round it instead of
            // turning on the spot.
            EXPECT_NEAR(std::max(all.size().x, all.size().z), show->Size, 0.01f * show->Size);
            EXPECT_NEAR(all.center().x, 0.0f, 0.01f);
            EXPECT_NEAR(all.center().z, 0.0f, 0.01f);
        }
    }
}

} // namespace
} // namespace kestrel::test
