/*
 * Turns data paths into file paths and chooses the assets folder. Relative paths are joined to the
 * root, and generated files have a second folder to fall back on. The default root comes from the
 * environment, the executable's place or a fixed path, in that order.
 */
#include "platform/data/AssetStore.h"

#include <cstdlib>
#include <system_error>

namespace kestrel {

std::filesystem::path AssetStore::absoluteRoot(std::filesystem::path root) {
    // An empty root stays empty; as the generated root, that turns off the fallback in
    // resolveGenerated.
    if (root.empty() || root.is_absolute()) return root;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(root, ec);
    return ec ? root : absolute.lexically_normal();
}

std::filesystem::path AssetStore::resolve(std::string_view path) const {
    std::filesystem::path p(path);
    if (p.is_absolute()) return p;
    return root_ / p;
}

std::filesystem::path AssetStore::generatedRoot() const {
    if (generatedRoot_) return *generatedRoot_;
#if defined(KESTREL_GENERATED_ASSETS_DIR) && defined(KESTREL_SOURCE_DIR)
    // Compares path text, so a link leading to the source tree's assets does not match.
    if (root_ == absoluteRoot(std::filesystem::path(KESTREL_SOURCE_DIR) / "assets"))
        return KESTREL_GENERATED_ASSETS_DIR;
#endif
    return {};
}

std::filesystem::path AssetStore::resolveGenerated(std::string_view path) const {
    std::filesystem::path inAssets = resolve(path);
    std::error_code ec;
    const std::filesystem::path generated = generatedRoot();
    // A copy in the assets folder wins. When neither folder has the file, the path returned is the
    // one in the generated folder.
    if (generated.empty() || std::filesystem::path(path).is_absolute() ||
        std::filesystem::exists(inAssets, ec))
        return inAssets;
    return generated / path;
}

std::filesystem::path AssetStore::defaultRoot(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Used only when the link cannot be read. If this fails too, exe is empty and rootFor skips
    // the folders near the executable.
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    return rootFor(exe);
}

std::filesystem::path AssetStore::rootFor(const std::filesystem::path& exe) {
    namespace fs = std::filesystem;
    // Taken without looking for buildlist.json; an empty value counts as unset.
    if (const char* env = std::getenv("KESTREL_ASSETS_DIR"); env && *env) return fs::path(env);
    std::error_code ec;
    if (!exe.empty()) {
        // Installed: <prefix>/bin/kestrel with <prefix>/share/kestrel/assets.
        const fs::path installed = exe.parent_path().parent_path() / "share" / "kestrel" / "assets";
        if (fs::exists(installed / "buildlist.json", ec)) return installed;
        const fs::path beside = exe.parent_path() / "assets";
        if (fs::exists(beside / "buildlist.json", ec)) return beside;
    }
#ifdef KESTREL_SOURCE_DIR
    return fs::path(KESTREL_SOURCE_DIR) / "assets";
#else
    return fs::path("assets");
#endif
}

} // namespace kestrel
