/*
 * Keeps a node of the scene tree consistent with its parent, its children and the scene that
 * tracks it. Name, tag and activity are stored first and then reported, so the scene meets the new
 * state when it is called. An object's cached activeInHierarchy_ depends on its parent's, which is
 * why setActive and setParent both end in refreshActiveInHierarchy, and that pushes a change down
 * the tree. Links between objects are plain pointers; an object owns only its behaviours.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/scene/Scene.h"

namespace kestrel {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

Context& SceneObject::context() const {
    return scene_->context();
}

void SceneObject::setName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    // The old name is passed along because the object already carries the new one. A destroyed
    // object is renamed without a report.
    if (scene_ && !destroyed_) scene_->renamed(*this, old);
}

void SceneObject::setTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (scene_ && !destroyed_) scene_->retagged(*this, old);
}

void SceneObject::setLayer(int layer) {
    // An invalid layer is refused, not clamped: 32 on an object in layer 5 leaves it in 5.
    if (layer < 0 || layer > 31) {
        log::warning("Object \"" + name_ + "\": layer " + std::to_string(layer) +
                     " is outside 0 to 31; kept " + std::to_string(layer_));
        return;
    }
    layer_ = layer;
}

void SceneObject::setActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    refreshActiveInHierarchy();
}

void SceneObject::refreshActiveInHierarchy() {
    // The parent's cached flag stands for the whole chain above, since parents are refreshed
    // before their children.
    const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    // Descendants depend on this flag alone, so when it stays the same the whole subtree can be
    // skipped.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (const auto& b : behaviours_) {
        if (b->enabled_ && b->loaded_) {
            if (now)
                b->onEnable();
            else
                b->onDisable();
        }
        if (scene_) scene_->liveChanged(*b);
    }
    for (SceneObject* c : children_)
        c->refreshActiveInHierarchy();
    // Reported on activation only, and after the recursion, so the scene hears of activated
    // children before their parent.
    if (now && scene_) scene_->onActiveChanged(*this);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // A cycle would make the parent walks in isDescendantOf() and root() run forever.
    if (parent && (parent == this || parent->isDescendantOf(this))) {
        log::error("Object \"" + name_ + "\" cannot become a child of its own descendant");
        return;
    }
    // The world pose must be read while the old parent is still linked, because it is derived from
    // the parent chain.
    const Vec3 worldPos = transform_.position();
    const Quat worldRot = transform_.rotation();
    const Vec3 worldScale = transform_.lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (scene_) {
        scene_->removeRoot(*this);
    }
    parent_ = parent;
    if (scene_) scene_->structureChanged();
    if (parent_)
        parent_->children_.push_back(this);
    else if (scene_)
        scene_->addRoot(*this);
    // The local values are untouched here, but the cached world pose came from the old parent.
    // With keepWorld false, nothing else would invalidate it.
    transform_.markWorldDirty();
    if (keepWorld) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        // World scale 6 under a parent of scale 2 becomes local scale 3. On an axis where the
        // parent's scale is zero, the world value is used undivided.
        if (parent_) {
            const Vec3 ps = parent_->transform().lossyScale();
            auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
            transform_.setLocalScale(
                Vec3{div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
        } else {
            transform_.setLocalScale(worldScale);
        }
    }
    refreshActiveInHierarchy();
}

// Each segment matches direct children only, and the first match is final: if two children are
// called "a" and just the second holds "b", "a/b" gives null. Empty segments are skipped, and an
// empty path returns this object.
SceneObject* SceneObject::findChild(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (seg.empty()) continue;
        const SceneObject* next = nullptr;
        for (const SceneObject* c : current->children_)
            if (c->name_ == seg) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

bool SceneObject::isDescendantOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return *o;
}

Behaviour& SceneObject::addBehaviour(std::unique_ptr<Behaviour> behaviour) {
    Behaviour& b = *behaviour;
    // The link to the object is set before registration, so the scene can follow it from the
    // behaviour.
    b.object_ = this;
    behaviours_.push_back(std::move(behaviour));
    if (scene_) scene_->registerBehaviour(b);
    return b;
}

} // namespace kestrel
