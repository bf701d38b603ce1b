// A named, tagged node of the scene tree: an active flag, a transform, ordered children and the
// behaviours attached to it. Objects are owned by their Scene; everything else holds plain pointers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Transform.h"

namespace kestrel {

class Behaviour;
class Scene;
struct Context;

class SceneObject {
  public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    /// Compared exactly and case-sensitively. New objects carry "Untagged".
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    /// Physics and ray-cast layer, 0 to 31.
    int layer() const { return layer_; }
    void setLayer(int layer);

    /// The object's own flag; it is live only when it and all its parents are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    /// Re-parents; keepWorld keeps the world pose (otherwise the local pose is kept).
    void setParent(SceneObject* parent, bool keepWorld = true);
    /// Descendant by name or "a/b/c" path, active or not.
    SceneObject* findChild(std::string_view path) const;
    bool isDescendantOf(const SceneObject* ancestor) const;
    /// The top of this object's tree.
    SceneObject& root();

    Scene* scene() const { return scene_; }
    Context& context() const;
    bool destroyed() const { return destroyed_; }

    // Behaviours.
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }
    /// Attaches a behaviour; the object's scene registers it for its hooks.
    Behaviour& addBehaviour(std::unique_ptr<Behaviour> behaviour);
    template <class T> T& addBehaviour() { return static_cast<T&>(addBehaviour(std::make_unique<T>())); }
    template <class T> T* getBehaviour() const;
    template <class T> std::vector<T*> getBehaviours() const;
    /// First behaviour of the kind on this object or its descendants (depth first).
    template <class T> T* getBehaviourInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getBehavioursInChildren(bool includeInactive = false) const;
    /// First behaviour of the kind on this object or its ancestors.
    template <class T> T* getBehaviourInParent() const;

  private:
    friend class Scene;
    void refreshActiveInHierarchy();
    template <class T> void collect(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    Transform transform_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

} // namespace kestrel

#include "platform/scene/Behaviour.h"

namespace kestrel {

template <class T> T* SceneObject::getBehaviour() const {
    for (const auto& b : behaviours_)
        if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::getBehaviours() const {
    std::vector<T*> out;
    for (const auto& b : behaviours_)
        if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    return out;
}

template <class T>
void SceneObject::collect(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& b : behaviours_) {
        if (auto* t = dynamic_cast<T*>(b.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (const SceneObject* c : children_) {
        c->collect(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T> T* SceneObject::getBehaviourInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collect(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T> std::vector<T*> SceneObject::getBehavioursInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collect(out, includeInactive, false);
    return out;
}

template <class T> T* SceneObject::getBehaviourInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->getBehaviour<T>()) return t;
    return nullptr;
}

} // namespace kestrel
