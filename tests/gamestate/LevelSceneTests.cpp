/*
 * Loads the ten shipped levels one after another in a single harness and checks the objects, tags
 * and counters that play depends on, then separately parses the shipped build list to check the
 * levels' names and order. The chosen level and plane travel through static fields of MenuPage, so
 * they are set before a load; the level's own behaviours then act on them during the frames
 * stepped afterwards, and the checks read the resulting scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "platform/ui/ScreenText.h"
#include "testsupport/Harness.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(KESTREL_SOURCE_DIR) / "assets";

// Counts tagged objects whose collider's trigger flag equals `triggers`. An object without a
// collider counts for neither value, so a ring that lost its collider lowers the total.
int countTagged(Scene& scene, const char* tag, bool triggers) {
    int n = 0;
    for (SceneObject* o : scene.findAllWithTag(tag)) {
        const Collider* c = o->getBehaviour<Collider>();
        if (c && c->isTrigger == triggers) ++n;
    }
    return n;
}

// Every level as the game loads it: the five aeroplanes with only the chosen one shown, the
// objective for its number, enough rings with triggers, water and explosive objects that collide,
// and the HUD; and every level file small, because what they share comes from prefabs.
TEST(LevelScenes, EachLevelHasWhatPlayNeeds) {
    Harness h;
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        MenuPage::currentLevel = level;
        // Cycles through the planes: level 1 picks plane 2, level 4 picks plane 5 and level 5
        // picks plane 1, so ten levels use each of the five twice.
        MenuPage::planenumber = level % 5 + 1;
        ASSERT_TRUE(h.loadScene("LEVEL" + std::to_string(level))) << h.lastError();
        h.step(2);
        Scene& scene = *h.scene();
        int shown = 0;
        for (const char* name : {"flight", "flight2", "flight3", "flight4", "flight5"}) {
            SceneObject* plane = nullptr;
            // Searches the roots because the four hidden planes must be found as well as the shown
            // one.
            for (SceneObject* r : scene.roots())
                if (r->name() == name) plane = r;
            ASSERT_NE(plane, nullptr) << name << " must be a root of the scene";
            shown += plane->activeSelf();
        }
        EXPECT_EQ(shown, 1);
        SceneObject* player = scene.findWithTag("Player");
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->name(),
                  MenuPage::planenumber == 1 ? "flight" : "flight" + std::to_string(MenuPage::planenumber));

        ASSERT_NE(LevelTargetmanager::instance, nullptr);
        const int target = LevelTargetmanager::targetForLevel(level);
        EXPECT_EQ(LevelTargetmanager::instance->LevelTarget, target);
        ASSERT_NE(LevelTargetmanager::instance->CounterText, nullptr);
        EXPECT_EQ(LevelTargetmanager::instance->CounterText->text, "0/" + std::to_string(target));
        EXPECT_GE(countTagged(scene, "Coins", true), target);
        EXPECT_GE(countTagged(scene, "WaterEffect", false), 1);
        EXPECT_GE(countTagged(scene, "BlastEffect", false), 1);
        EXPECT_NE(scene.find("UpKey"), nullptr);
        EXPECT_NE(scene.findWithTag("MainCamera"), nullptr);
        EXPECT_LT(fs::file_size(kAssets / "scenes" / ("level" + std::to_string(level) + ".json")), 8000u);
    }
}

TEST(LevelScenes, TheBuildListNamesTheLevelsInOrder) {
    const auto list = nlohmann::json::parse(std::ifstream(kAssets / "buildlist.json"));
    std::vector<std::string> levels;
    for (const auto& e : list["scenes"]) {
        const std::string f = e.get<std::string>();
        // A case-sensitive prefix test: "scenes/level3.json" is kept, while a name such as
        // "scenes/LevelComplete.json" is passed over for its capital L.
        if (f.rfind("scenes/level", 0) == 0) levels.push_back(f);
    }
    ASSERT_EQ(levels.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(levels[static_cast<size_t>(i)], "scenes/level" + std::to_string(i + 1) + ".json");
}

} // namespace
