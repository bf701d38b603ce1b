// Loads and caches the game's data files by path relative to the assets folder. A module makes a type
// loadable by specialising AssetLoader<T>; fields of type Asset<T> then read a path in scene data.
#pragma once

#include "platform/log/Result.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace kestrel {

template <class T> using Asset = std::shared_ptr<const T>;

class AssetStore;

/// Specialise: `static Result<Asset<T>> load(const std::filesystem::path& file, AssetStore&);`
/// giving the asset, or an error naming the file and the fault.
template <class T> struct AssetLoader;

class AssetStore {
  public:
    explicit AssetStore(std::filesystem::path root) : root_(absoluteRoot(std::move(root))) {}

    /// The assets folder, always absolute: a path resolved once resolves to itself again, so a
    /// relative folder given on start-up ("assets") is never joined to itself.
    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root) {
        root_ = absoluteRoot(std::move(root));
        clear();
    }
    /// A data path ("curves/wing.json") as a file path; absolute paths are kept as they are.
    std::filesystem::path resolve(std::string_view path) const;

    /// Files the build writes rather than the repository holds (the fleet's flight figures): an
    /// installed game has them in its assets folder, a game run from its build tree in the build's
    /// folder of generated assets. resolveGenerated looks in the assets folder first, then there. Unless
    /// set, the build's folder serves only a game that reads the source tree's assets (one run from its
    /// build tree): an installed game never reads files of the build that made it.
    std::filesystem::path generatedRoot() const;
    void setGeneratedRoot(std::filesystem::path root) { generatedRoot_ = absoluteRoot(std::move(root)); }
    std::filesystem::path resolveGenerated(std::string_view path) const;

    /// Loads (once) and returns the asset, or an error naming the file and the fault.
    template <class T> Result<Asset<T>> load(std::string_view path) {
        const auto key = std::make_pair(std::type_index(typeid(T)), std::string(path));
        if (auto it = cache_.find(key); it != cache_.end())
            return Asset<T>(std::static_pointer_cast<const T>(it->second));
        if (auto it = failures_.find(key); it != failures_.end()) return Error{it->second};
        Result<Asset<T>> asset = AssetLoader<T>::load(resolve(path), *this);
        if (asset) {
            KESTREL_ASSERT(asset.value() != nullptr,
                           "an asset loader succeeded without an asset: " + std::string(path));
            cache_[key] = asset.value();
        } else if (failureScopes_ > 0) {
            failures_[key] = asset.error();
        }
        return asset;
    }

    void clear() {
        cache_.clear();
        failures_.clear();
    }

    /// While one is open (a scene load), an asset that failed answers with the same error without
    /// being read again: a scene naming one bad file a thousand times reads it once. Failures are
    /// forgotten when the last scope closes, so a file fixed later loads.
    class FailureScope {
      public:
        explicit FailureScope(AssetStore& store) : store_(store) { ++store_.failureScopes_; }
        ~FailureScope() {
            if (--store_.failureScopes_ == 0) store_.failures_.clear();
        }
        FailureScope(const FailureScope&) = delete;
        FailureScope& operator=(const FailureScope&) = delete;

      private:
        AssetStore& store_;
    };

    /// The assets folder the program uses: KESTREL_ASSETS_DIR, else the installed share folder beside the
    /// executable, else the source tree's assets.
    static std::filesystem::path defaultRoot(const char* argv0);
    /// The same for a program at `exe` (a folder counts only when it holds buildlist.json).
    static std::filesystem::path rootFor(const std::filesystem::path& exe);

  private:
    static std::filesystem::path absoluteRoot(std::filesystem::path root);
    std::filesystem::path root_;
    std::optional<std::filesystem::path> generatedRoot_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache_;
    std::map<std::pair<std::type_index, std::string>, std::string> failures_;
    int failureScopes_ = 0;
};

} // namespace kestrel
