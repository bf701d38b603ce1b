// Loads one scene at a time by name (without regard to letter case), by build-list position, or again
// by its own name. A load takes effect at the start of the next frame and ends everything of the old
// scene; objects marked to be kept live on in a scene of their own that never unloads.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Result.h"
#include "platform/scene/Scene.h"

namespace kestrel {

class AssetStore;

struct BuildEntry {
    std::string name;
    /// Scene file, relative to the assets folder.
    std::string file;
};

class SceneManager {
  public:
    SceneManager(Context& context, AssetStore& assets);
    ~SceneManager();

    /// Reads the build list: {"scenes": [{"name": "Menu", "file": "scenes/Menu.json"} or "scenes/Menu.json",
    /// ...], "extra": [...]}. Scenes in "extra" load by name but have no build-list position.
    /// The message names the file and the JSON path of the fault.
    Status loadBuildList(const std::filesystem::path& file);
    struct BuildList {
        std::vector<BuildEntry> scenes, extra;
    };
    /// `label` names the text in the messages (its file).
    static Result<BuildList> parseBuildList(std::string_view text, const std::string& label);
    void setBuildList(std::vector<BuildEntry> scenes, std::vector<BuildEntry> extra = {});
    const std::vector<BuildEntry>& buildList() const { return scenes_; }
    /// The entry for a name, compared without regard to letter case; null when none.
    const BuildEntry* findEntry(std::string_view name) const;

    // Requests; each replaces an earlier one of the same frame.
    void load(std::string_view name);
    void loadIndex(int index);
    void reloadCurrent();
    /// A scene given as JSON text under a name (tests, tools).
    void loadText(std::string json, std::string name);
    bool hasPendingLoad() const { return pending_.has_value(); }

    /// Carries out the pending request. A failed load logs the reason and keeps the current scene.
    /// Returns false when a load was asked for and failed.
    bool applyPendingLoad();

    /// The scene in play (null before the first load).
    Scene* current() const { return current_.get(); }
    const std::string& currentName() const { return currentName_; }
    int currentIndex() const;
    /// Holds the objects kept across loads; its behaviours run alongside the current scene's.
    Scene& persistent() { return *persistent_; }
    /// Keeps a root object (and its subtree) alive through every later load.
    void keepAcrossLoads(SceneObject& object);

    /// Calls fn(scene) for the kept scene, then the current one.
    template <class Fn> void forEachScene(Fn&& fn) {
        fn(*persistent_);
        if (current_) fn(*current_);
    }
    /// Active object by name in the current scene, then among the kept objects.
    SceneObject* find(std::string_view name) const;
    SceneObject* findWithTag(std::string_view tag) const;

    /// Called after each successful load with the new scene's name.
    /// Returns the number that removes the listener again (tools that end before the engine).
    int addLoadListener(std::function<void(const std::string&)> fn) {
        listeners_.emplace_back(++lastListener_, std::move(fn));
        return lastListener_;
    }
    void removeLoadListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    /// Called for every object of every scene as it is destroyed, before its behaviours hear of it:
    /// services that keep something per object (the tweens) forget it here.
    void addDestroyListener(std::function<void(const SceneObject&)> fn) {
        destroyListeners_.push_back(std::move(fn));
    }
    /// Tells the destroy listeners (the scenes call it).
    void objectDestroyed(const SceneObject& object) const {
        for (const auto& fn : destroyListeners_)
            fn(object);
    }

    int loadCount() const { return loadCount_; }
    /// Loads asked for that failed, since creation; lastError() says why the last one did.
    int failedLoadCount() const { return failedLoads_; }
    const std::string& lastError() const { return lastError_; }

  private:
    struct Request {
        enum Kind { Name, Index, Reload, Text } kind;
        std::string name;
        int index = 0;
        std::string text;
    };

    Context& context_;
    AssetStore& assets_;
    // Before the scenes: they tell it of their objects while they are destroyed.
    std::vector<std::function<void(const SceneObject&)>> destroyListeners_;
    std::vector<BuildEntry> scenes_;
    std::vector<BuildEntry> extra_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> current_;
    std::string currentName_;
    std::optional<Request> pending_;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners_;
    int lastListener_ = 0;
    int loadCount_ = 0;
    int failedLoads_ = 0;
    std::string lastError_;
};

} // namespace kestrel
