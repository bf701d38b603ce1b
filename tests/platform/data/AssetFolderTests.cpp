// Where the program finds its assets: KESTREL_ASSETS_DIR, else an installed layout around the
// program, else the source tree (developers running from the build folder).
#include "platform/data/AssetStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

TEST(AssetStore, FindsTheAssetsFromTheEnvironmentTheInstallOrTheSourceTree) {
    const fs::path root = fs::temp_directory_path() / ("kestrel-asset-folder-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto withBuildList = [&](const fs::path& dir) {
        fs::create_directories(root / dir);
        std::ofstream(root / dir / "buildlist.json") << "{}";
    };
    withBuildList("usr/share/kestrel/assets"); // <prefix>/bin/kestrel
    withBuildList("portable/assets");          // an unpacked folder with the program beside its assets
    fs::create_directories(root / "bare/bin");
    fs::create_directories(root / "bare/share/kestrel/assets"); // no build list: not an assets folder
    const fs::path source = fs::path(KESTREL_SOURCE_DIR) / "assets";

    const char* saved = std::getenv("KESTREL_ASSETS_DIR");
    const std::optional<std::string> savedValue = saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        const char* label;
        const char* env; // null: unset
        fs::path exe;
        fs::path expected;
    };
    const Case cases[] = {
        {"installed under a prefix", nullptr, root / "usr/bin/kestrel", root / "usr/share/kestrel/assets"},
        {"assets beside the program", nullptr, root / "portable/kestrel", root / "portable/assets"},
        {"a share folder without a build list is passed over", nullptr, root / "bare/bin/kestrel", source},
        {"the build folder uses the source tree", nullptr, root / "build/kestrel", source},
        {"KESTREL_ASSETS_DIR comes first", "/elsewhere/assets", root / "usr/bin/kestrel",
         "/elsewhere/assets"},
        {"an empty KESTREL_ASSETS_DIR counts as unset", "", root / "usr/bin/kestrel",
         root / "usr/share/kestrel/assets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.env)
            ::setenv("KESTREL_ASSETS_DIR", c.env, 1);
        else
            ::unsetenv("KESTREL_ASSETS_DIR");
        EXPECT_EQ(AssetStore::rootFor(c.exe), c.expected);
    }
    if (savedValue)
        ::setenv("KESTREL_ASSETS_DIR", savedValue->c_str(), 1);
    else
        ::unsetenv("KESTREL_ASSETS_DIR");
    fs::remove_all(root);
}

TEST(AssetStore, ARelativeFolderIsMadeAbsoluteSoAResolvedPathResolvesToItself) {
    // Loaders that load a further asset from a path already resolved (a sprite's texture) must not
    // join the folder twice ("assets/assets/...") when the folder was given relative.
    AssetStore store("assets");
    EXPECT_TRUE(store.root().is_absolute());
    EXPECT_EQ(store.root(), (fs::current_path() / "assets").lexically_normal());
    const fs::path once = store.resolve("textures/a.png");
    EXPECT_EQ(store.resolve(once.string()), once);
    store.setRoot("other/../assets2");
    EXPECT_EQ(store.root(), (fs::current_path() / "assets2").lexically_normal());
}

// A loader that answers success without an asset (its own bug).
struct HollowAsset {};

} // namespace

template <> struct AssetLoader<HollowAsset> {
    static Result<Asset<HollowAsset>> load(const std::filesystem::path&, AssetStore&) {
        return Asset<HollowAsset>();
    }
};

namespace {

TEST(AssetStore, ALoaderThatSucceedsWithoutAnAssetIsAnAssertion) {
    AssetStore store(fs::temp_directory_path());
    std::vector<std::string> failures;
    ScopedAssertHandler handler([&](const AssertFailure& f) { failures.emplace_back(f.message); });
    (void)store.load<HollowAsset>("hollow.json");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("hollow.json"), std::string::npos) << failures[0];
}

} // namespace
} // namespace kestrel
