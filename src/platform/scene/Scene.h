// One loaded scene: it owns its objects and their behaviours, keeps the behaviours in creation order
// for the frame's hooks, and runs their lifecycle (load, start, destroy at the end of the frame).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/Context.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

class Scene {
  public:
    Scene(Context& context, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Context& context() const { return *context_; }

    /// Creates an empty object under `parent` (a root when null).
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    /// Deep copy of a template object (its reflected fields; references into the copied subtree point
    /// at the copies). The copy's behaviours load at once and start before their first frame.
    SceneObject& instantiate(const SceneObject& templ, SceneObject* parent = nullptr);
    /// Marks the object and its subtree for destruction at the end of the frame.
    void destroy(SceneObject* object);

    const std::vector<SceneObject*>& roots() const { return roots_; }
    /// Active object by exact name, or by "a/b/c" path from a root; null when none.
    SceneObject* find(std::string_view nameOrPath) const;
    /// Active objects by exact tag, in scene order.
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    /// Visits every object depth first in scene order, active or not.
    void forEachObject(const std::function<void(SceneObject&)>& fn) const;
    /// Every behaviour of the kind on live objects, in scene order.
    template <class T> std::vector<T*> findBehaviours() const;
    template <class T> T* findBehaviour() const;
    /// Calls fn(T&) for every live behaviour of the kind in scene order, without building a list;
    /// fn must not add or destroy behaviours. The scene keeps an index per kind asked for, so this
    /// costs the kind's members, not the whole scene.
    template <class T, class Fn> void forEachBehaviour(Fn&& fn) const;
    /// Whether pred(T&) holds for a live behaviour of the kind, asking in scene order and stopping
    /// at the first that it holds for; no list is built.
    template <class T, class Pred> bool anyBehaviour(Pred&& pred) const;

    /// Changes whenever the tree's shape changes: an object destroyed, re-parented or moved to another
    /// scene, or a behaviour added. Lets callers cache what they found in the tree and look again
    /// only when this moves.
    std::uint64_t structureVersion() const { return structureVersion_; }
    void structureChanged() { ++structureVersion_; }

    // Hook dispatch, used by the frame loop.
    void runPendingLoads();
    void runPendingStarts();
    void physicsStep();
    void frame();
    void gui();
    void flushDestroyed();
    /// Destroys everything now (scene unload).
    void clear();

    // Called by SceneObject and Behaviour.
    void registerBehaviour(Behaviour& b);
    /// The behaviour's enabled flag or its object's place in the live tree changed.
    void liveChanged(Behaviour& b);
    /// The behaviour has no hook of this kind (its default ran): it leaves that hook's list.
    void dropHook(Behaviour& b, std::uint8_t hook);
    void onActiveChanged(SceneObject& object);
    void renamed(SceneObject& object, const std::string& oldName);
    void retagged(SceneObject& object, const std::string& oldTag);
    void addRoot(SceneObject& object);
    void removeRoot(SceneObject& object);
    /// Moves an object (a root) and its subtree into another scene (the kept-across-loads scene).
    void transferTo(SceneObject& object, Scene& other);

    /// While a batch is open, new behaviours wait to be loaded until it closes (used by loaders, so
    /// that every object and reference exists before the first onLoad).
    void beginBatch() { ++batch_; }
    void endBatch();
    /// Destroys an object and its subtree at once, without waiting for the end of the frame
    /// (a failed load discarding what it built).
    void destroyImmediate(SceneObject* object);
    /// The same for many objects at once, in one sweep of the scene's lists.
    void destroyImmediate(std::span<SceneObject* const> objects);

    std::size_t behaviourCount() const { return behaviours_.size(); }
    std::size_t objectCount() const { return objects_.size(); }

  private:
    // The behaviours of one kind (T and everything derived from it), in creation order, live or not.
    using CastFn = void* (*)(Behaviour*);
    struct KindIndex {
        CastFn cast;                                       // dynamic_cast to T*, as void*
        std::vector<std::pair<Behaviour*, void*>> members; // the behaviour and its T* address
    };
    template <class T> static void* castTo(Behaviour* b) { return dynamic_cast<T*>(b); }
    const KindIndex& kindIndex(CastFn cast) const;
    void indexBehaviour(Behaviour& b);
    void unindexBehaviours(const std::function<bool(const Behaviour*)>& gone);

    // The behaviours a hook is dispatched to: started, live, and not known to lack the hook, in
    // creation order. Behaviours leaving during a pass leave a hole (compacted after the pass);
    // behaviours joining during a pass are reached in the same pass if they come after the one
    // being called, as a scan of every behaviour would.
    struct HookList {
        std::uint8_t hook;
        std::vector<std::pair<std::uint64_t, Behaviour*>> entries; // (creation order, behaviour or hole)
        std::size_t cursor = 0;
        bool passing = false;
        bool holes = false;
    };
    template <void (Behaviour::*Hook)()> void runHooks(HookList& list);
    void joinHooks(Behaviour& b);
    void leaveHooks(Behaviour& b);
    static void join(HookList& list, Behaviour& b);
    static void leave(HookList& list, const Behaviour& b);
    static void compact(HookList& list);
    void queueStart(Behaviour& b);

    // Every object of the scene by name and by tag (live or not), so that finding a name or a tag
    // looks at the few objects that carry it rather than the whole tree.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void indexObject(SceneObject& object);
    void unindexObject(SceneObject& object);
    using ObjectIndex = std::unordered_map<std::string, std::vector<SceneObject*>, NameHash, std::equal_to<>>;
    static void unindex(ObjectIndex& index, SceneObject& object, std::string_view key);

    void destroyNow(SceneObject& object);
    /// Destroys the trees under `tops` in one sweep of the scene's lists; `wholeScene` (every root,
    /// from clear()) only runs the objects' destroy hooks and leaves the lists to the caller.
    void destroyTrees(std::span<SceneObject* const> tops, bool wholeScene = false);
    void runDestroyHooks(const std::vector<SceneObject*>& objects);
    void collectSubtree(SceneObject& object, std::vector<SceneObject*>& out);

    Context* context_;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Behaviour*> behaviours_; // creation order; null slots are compacted at flush
    std::vector<Behaviour*> pendingLoad_;
    std::vector<Behaviour*> pendingStart_;
    std::vector<SceneObject*> toDestroy_;
    bool compactBehaviours_ = false;
    int batch_ = 0;
    bool inLoads_ = false;
    std::uint64_t structureVersion_ = 0;
    std::uint64_t nextOrder_ = 0;
    HookList frameHooks_{Behaviour::kFrameHook, {}};
    HookList physicsHooks_{Behaviour::kPhysicsHook, {}};
    HookList guiHooks_{Behaviour::kGuiHook, {}};
    mutable std::vector<std::unique_ptr<KindIndex>> kinds_;
    ObjectIndex names_;
    ObjectIndex tags_;
};

template <class T> std::vector<T*> Scene::findBehaviours() const {
    std::vector<T*> out;
    for (const auto& [b, t] : kindIndex(&castTo<T>).members)
        if (b->isLive()) out.push_back(static_cast<T*>(t));
    return out;
}

template <class T> T* Scene::findBehaviour() const {
    for (const auto& [b, t] : kindIndex(&castTo<T>).members)
        if (b->isLive()) return static_cast<T*>(t);
    return nullptr;
}

template <class T, class Fn> void Scene::forEachBehaviour(Fn&& fn) const {
    for (const auto& [b, t] : kindIndex(&castTo<T>).members)
        if (b->isLive()) fn(*static_cast<T*>(t));
}

template <class T, class Pred> bool Scene::anyBehaviour(Pred&& pred) const {
    for (const auto& [b, t] : kindIndex(&castTo<T>).members)
        if (b->isLive() && pred(*static_cast<T*>(t))) return true;
    return false;
}

} // namespace kestrel
