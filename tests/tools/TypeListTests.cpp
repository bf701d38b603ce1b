// The type list printed by --list-types: every behaviour type the game registers, with the file that
// registers it, so a newcomer can find `nave_cam` without grepping the registration macro.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/scene/Reflection.h"

using namespace kestrel;

// With two src folders the later one counts, so "/a/src/b/src/platform/..." gives "platform/...".
// A path without one gives an empty string, which the next test takes as the mark of a type
// registered outside the game.
TEST(TypeList, SourcePathKeepsWhatFollowsTheLastSrcFolder) {
    const struct {
        const char* path;
        const char* below;
    } cases[] = {
        {"/home/dev/kestrel/src/cameras/nave_cam.cpp", "cameras/nave_cam.cpp"},
        {"src/effects/SceneToys.cpp", "effects/SceneToys.cpp"},
        {"/a/src/b/src/platform/physics/Collider.cpp", "platform/physics/Collider.cpp"},
        {"/home/dev/kestrel/tests/support/Probe.h", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sourcePathBelowSrc(c.path), c.below) << c.path;
}

// Follows each registered type back to its file on disk and looks for its name there, so a moved
// or misattributed registration shows up.
TEST(TypeList, EveryGameTypeNamesTheSourceFileThatRegistersIt) {
    const std::filesystem::path src = std::filesystem::path(KESTREL_SOURCE_DIR) / "src";
    int named = 0;
    for (const TypeInfo* t : TypeRegistry::get().all()) {
        if (t->sourceFile.empty()) continue; // registered by a test
        ++named;
        std::ifstream in(src / t->sourceFile);
        ASSERT_TRUE(in) << t->name << ": " << t->sourceFile << " does not exist under src/";
        std::stringstream text;
        text << in.rdbuf();
        // The quotes are part of the search, so "Collider" is not satisfied by "BoxCollider".
        EXPECT_NE(text.str().find("\"" + t->name + "\""), std::string::npos)
            << t->name << " is not registered in " << t->sourceFile;
    }
    // Without this, the loop would pass by skipping everything if the source paths all came out
    // empty.
    EXPECT_GT(named, 100);

    const std::string list = typeListText();
    EXPECT_NE(list.find("nave_cam\tcameras/nave_cam.cpp\n"), std::string::npos) << list;
    EXPECT_NE(list.find("fbcheck\teffects/fbcheck.cpp\n"), std::string::npos) << list;
    EXPECT_NE(list.find("BoxCollider\tplatform/physics/Collider.cpp\n"), std::string::npos) << list;
}
