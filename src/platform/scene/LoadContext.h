// State of one scene or prefab load: the file and JSON path for messages, the root that relative
// object references start from, and the references to resolve once every object exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel {

class AssetStore;
class Behaviour;
class Scene;
class SceneObject;

class LoadContext {
  public:
    LoadContext(std::string file, Scene* scene, AssetStore* assets)
        : file_(std::move(file)), scene_(scene), assets_(assets) {}

    const std::string& file() const { return file_; }
    Scene* scene() const { return scene_; }
    AssetStore* assets() const { return assets_; }

    /// The JSON path being read, e.g. "/objects/2/behaviours/0/SectionCount".
    std::string where() const;
    void push(std::string_view key) { path_.emplace_back(key); }
    void push(std::size_t index) { path_.push_back(std::to_string(index)); }
    void pop() { path_.pop_back(); }

    /// Records an error at the current JSON path: "<file>: <path>: <what>". Returns false for chaining.
    bool fail(std::string_view what);
    bool failAt(std::string_view where, std::string_view what);
    bool failed() const { return !errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }
    std::string firstError() const { return errors_.empty() ? std::string() : errors_.front(); }

    /// Relative references resolve from here: the prefab instance's root, or null for the scene's roots.
    SceneObject* refRoot() const { return refRoot_; }
    void setRefRoot(SceneObject* root) { refRoot_ = root; }
    /// "/a/b" from the scene's roots; "a/b" from `root` (the scene's roots when null); "." is the root
    /// itself and ".." its parent.
    SceneObject* resolve(std::string_view path, SceneObject* root) const;

    /// Work to do once every object of the load exists (reference fields).
    void defer(std::function<void(LoadContext&)> fn) { deferred_.push_back(std::move(fn)); }
    void runDeferred();

  private:
    std::string file_;
    Scene* scene_;
    AssetStore* assets_;
    std::vector<std::string> path_;
    std::vector<std::string> errors_;
    SceneObject* refRoot_ = nullptr;
    std::vector<std::function<void(LoadContext&)>> deferred_;
};

/// Remaps references from a template's subtree to its copy during instantiate.
class CloneMap {
  public:
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    std::unordered_map<const Behaviour*, Behaviour*> behaviours;

    SceneObject* map(SceneObject* o) const {
        auto it = objects.find(o);
        return it == objects.end() ? o : it->second;
    }
    Behaviour* map(Behaviour* b) const {
        auto it = behaviours.find(b);
        return it == behaviours.end() ? b : it->second;
    }
};

} // namespace kestrel
