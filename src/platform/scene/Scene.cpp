/*
 * Carries each behaviour from registration through loading and starting into the sorted hook lists
 * that frame, physics and gui passes walk. A behaviour waits in the load queue until it is live,
 * then in the start queue, and joins the hook lists only after its onStart has run. The scene owns
 * its objects through one list; the roots, name, tag and kind indexes and the queues hold plain
 * pointers into it, so destroying or moving a tree must update all of them together. Destruction
 * normally waits in a queue until the flush, which runs the hooks first and frees the objects
 * last.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "platform/log/Assert.h"
#include "platform/log/Log.h"
#include "platform/scene/LoadContext.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

Scene::Scene(Context& context, std::string name) : context_(&context), name_(std::move(name)) {}

// Clearing here, while every member still exists, lets onDisable and onDestroy use the scene's
// lists and finders.
Scene::~Scene() {
    clear();
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& o = *objects_.back();
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        // Only the parent's state counts here; instantiate works the flag out again once the
        // copy's own active flag is known.
        o.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(&o);
    }
    indexObject(o);
    return o;
}

namespace {
// Every object starts with this tag; it is left out of the tag index, which would otherwise hold the
// whole scene (asking for it walks the tree).
constexpr std::string_view kDefaultTag = "Untagged";
} // namespace

// A list is created on first use of its key, and objects are appended in the order they were
// indexed, which need not be their order in the tree.
void Scene::indexObject(SceneObject& object) {
    names_[object.name()].push_back(&object);
    if (object.tag() != kDefaultTag) tags_[object.tag()].push_back(&object);
}

void Scene::unindex(ObjectIndex& index, SceneObject& object, std::string_view key) {
    auto it = index.find(key);
    if (it == index.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), &object), v.end());
    // An emptied list is removed with its key, because find() takes the front of a list of one and
    // treats a missing key as "no such object".
    if (v.empty()) index.erase(it);
}

void Scene::unindexObject(SceneObject& object) {
    unindex(names_, object, object.name());
    unindex(tags_, object, object.tag());
}

// Runs after the object has taken its new name, so the old one has to be passed in to reach the
// list it is still in.
void Scene::renamed(SceneObject& object, const std::string& oldName) {
    unindex(names_, object, oldName);
    names_[object.name()].push_back(&object);
}

// An object coming from the default tag has no entry to remove, and one going back to it gets
// none.
void Scene::retagged(SceneObject& object, const std::string& oldTag) {
    unindex(tags_, object, oldTag);
    if (object.tag() != kDefaultTag) tags_[object.tag()].push_back(&object);
}

void Scene::addRoot(SceneObject& object) {
    // Adding an object that is already a root changes nothing, so a caller need not check first.
    if (std::find(roots_.begin(), roots_.end(), &object) == roots_.end()) roots_.push_back(&object);
}

void Scene::removeRoot(SceneObject& object) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
}

// The cast function's address is the key: each kind has its own instantiation of castTo.
const Scene::KindIndex& Scene::kindIndex(CastFn cast) const {
    for (const auto& k : kinds_)
        if (k->cast == cast) return *k;
    // First asked for: built from the scene as it is, then kept up to date as behaviours come and go.
    auto k = std::make_unique<KindIndex>();
    k->cast = cast;
    for (Behaviour* b : behaviours_)
        if (b)
            if (void* t = cast(b)) k->members.emplace_back(b, t);
    // Each index is held by pointer, so a reference returned earlier stays valid when asking for
    // another kind makes this vector grow.
    kinds_.push_back(std::move(k));
    return *kinds_.back();
}

void Scene::indexBehaviour(Behaviour& b) {
    for (const auto& k : kinds_)
        if (void* t = k->cast(&b)) k->members.emplace_back(&b, t);
}

void Scene::unindexBehaviours(const std::function<bool(const Behaviour*)>& gone) {
    for (const auto& k : kinds_)
        k->members.erase(std::remove_if(k->members.begin(), k->members.end(),
                                        [&](const std::pair<Behaviour*, void*>& m) { return gone(m.first); }),
                         k->members.end());
}

void Scene::registerBehaviour(Behaviour& b) {
    // Numbers only rise, so appending keeps behaviours_ sorted by order_, the key the hook lists
    // are searched by.
    b.order_ = ++nextOrder_;
    behaviours_.push_back(&b);
    indexBehaviour(b);
    structureChanged();
    pendingLoad_.push_back(&b);
    // Without an open batch, onLoad of a live behaviour runs before this returns, unless a load
    // pass is already running.
    if (batch_ == 0) runPendingLoads();
}

void Scene::endBatch() {
    KESTREL_ASSERT(batch_ > 0, "Scene::endBatch without a matching beginBatch");
    // Batches nest: with two open, the first close takes the count from 2 to 1 and loads nothing,
    // and the second reaches 0 and runs the loads.
    if (batch_ > 0 && --batch_ == 0) runPendingLoads();
}

// Behaviours under a hidden object stay in the load queue, so a change of activity is the moment
// to try them again.
void Scene::onActiveChanged(SceneObject&) {
    if (batch_ == 0) runPendingLoads();
}

namespace {
// Orders loads across scenes, so that start queues stay in load order when objects move between them.
std::uint64_t loadCounter = 0;
} // namespace

// Repeats until a pass loads nothing. Say A is live, B is hidden, and A's onLoad adds C: the first
// pass loads A and leaves B, C; the second loads C and keeps B; the third makes no progress and
// ends with B still waiting.
void Scene::runPendingLoads() {
    if (inLoads_) return; // the running pass picks up what its hooks add
    inLoads_ = true;
    bool progress = true;
    while (progress && !pendingLoad_.empty()) {
        progress = false;
        // The queue is taken out first because onLoad may register behaviours, which would
        // otherwise grow the vector being walked.
        auto pending = std::move(pendingLoad_);
        pendingLoad_.clear();
        std::vector<Behaviour*> keep;
        for (Behaviour* b : pending) {
            if (b->destroyed_ || b->loaded_) continue;
            if (!b->isLive()) {
                keep.push_back(b);
                continue;
            }
            // Set before the hook, so that anything onLoad triggers already sees this behaviour as
            // loaded.
            b->loaded_ = true;
            b->loadOrder_ = ++loadCounter;
            progress = true;
            b->onLoad();
            // Asked again because onLoad may have disabled the behaviour or hidden its object.
            if (b->isLive()) b->onEnable();
            pendingStart_.push_back(b);
            b->startQueued_ = true;
        }
        // Those kept go in front of what the hooks added, so the older ones are still tried first.
        pendingLoad_.insert(pendingLoad_.begin(), keep.begin(), keep.end());
    }
    inLoads_ = false;
}

// Works on a copy of the queue: what an onStart causes to be queued waits for the next call.
void Scene::runPendingStarts() {
    if (pendingStart_.empty()) return;
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (Behaviour* b : pending) {
        b->startQueued_ = false;
        // The started_ check keeps onStart to one call even if a behaviour was queued twice.
        if (b->destroyed_ || b->started_) continue;
        // One that is not live waits outside the queue and is queued again when it becomes live, so
        // hidden objects cost nothing here frame after frame.
        if (!b->isLive()) continue;
        b->started_ = true;
        b->onStart();
        // Now that started_ is set, this puts the behaviour into the hook lists. The scene is
        // asked from the object because onStart may have moved it to another one.
        if (Scene* s = b->object().scene()) s->liveChanged(*b);
    }
}

void Scene::queueStart(Behaviour& b) {
    // The queue is in load order; one that waited while hidden goes back to its place.
    auto at = std::upper_bound(pendingStart_.begin(), pendingStart_.end(), b.loadOrder_,
                               [](std::uint64_t order, const Behaviour* q) { return order < q->loadOrder_; });
    pendingStart_.insert(at, &b);
    b.startQueued_ = true;
}

// Brings the hook lists and the start queue in line with the behaviour's present state, so it can
// be called after any change, even when nothing differs. The startQueued_ test prevents a second
// entry for one still waiting.
void Scene::liveChanged(Behaviour& b) {
    const bool live = !b.destroyed_ && b.isLive();
    if (live && b.started_)
        joinHooks(b);
    else
        leaveHooks(b);
    if (live && b.loaded_ && !b.started_ && !b.startQueued_) queueStart(b);
}

// hooked_ stays set, since the behaviour may still be in the other lists; joinHooks passes over
// the hooks marked in missingHooks_.
void Scene::dropHook(Behaviour& b, std::uint8_t hook) {
    for (HookList* list : {&frameHooks_, &physicsHooks_, &guiHooks_})
        if (list->hook == hook) leave(*list, b);
}

void Scene::joinHooks(Behaviour& b) {
    if (b.hooked_) return;
    b.hooked_ = true;
    for (HookList* list : {&frameHooks_, &physicsHooks_, &guiHooks_})
        if (!(b.missingHooks_ & list->hook)) join(*list, b);
}

void Scene::leaveHooks(Behaviour& b) {
    if (!b.hooked_) return;
    b.hooked_ = false;
    for (HookList* list : {&frameHooks_, &physicsHooks_, &guiHooks_})
        leave(*list, b);
}

// Keeps the entries sorted by creation order, whenever the behaviour became live, so hooks run in
// the same order after hiding and showing.
void Scene::join(HookList& list, Behaviour& b) {
    auto& e = list.entries;
    auto at = std::lower_bound(
        e.begin(), e.end(), b.order_,
        [](const std::pair<std::uint64_t, Behaviour*>& x, std::uint64_t o) { return x.first < o; });
    if (at != e.end() && at->first == b.order_) {
        at->second = &b; // back into the hole it left
        return;
    }
    const auto pos = static_cast<std::size_t>(at - e.begin());
    e.insert(at, {b.order_, &b});
    // The cursor is the index of the next entry to call. With cursor 3, entry 2 is being called;
    // an insert at 1 pushes it to 3, so the cursor must become 4 or that behaviour would be called
    // twice. An insert at 3 needs no shift and is called next.
    if (list.passing && pos < list.cursor) ++list.cursor;
}

// Blanks the entry instead of erasing it, since erasing would shift the indexes a running pass
// depends on. Nothing happens when the behaviour is not in the list.
void Scene::leave(HookList& list, const Behaviour& b) {
    auto& e = list.entries;
    auto at = std::lower_bound(
        e.begin(), e.end(), b.order_,
        [](const std::pair<std::uint64_t, Behaviour*>& x, std::uint64_t o) { return x.first < o; });
    if (at == e.end() || at->first != b.order_ || at->second != &b) return;
    at->second = nullptr;
    list.holes = true;
}

// Must not run during a pass, because it moves entries under the cursor.
void Scene::compact(HookList& list) {
    auto& e = list.entries;
    e.erase(std::remove_if(e.begin(), e.end(),
                           [](const std::pair<std::uint64_t, Behaviour*>& x) { return !x.second; }),
            e.end());
    list.holes = false;
}

template <void (Behaviour::*Hook)()> void Scene::runHooks(HookList& list) {
    // Saved and restored, so that a pass started from inside a hook does not lose the outer one.
    const std::size_t outerCursor = list.cursor;
    const bool outerPassing = list.passing;
    if (!list.passing && list.holes) compact(list);
    list.passing = true;
    // The size is read afresh each round because hooks can make the list grow.
    for (list.cursor = 0; list.cursor < list.entries.size();) {
        // The cursor advances before the call, so join() can tell entries already reached from
        // those still to come.
        Behaviour* b = list.entries[list.cursor++].second;
        if (b && b->started_ && b->isLive()) (b->*Hook)();
    }
    list.cursor = outerCursor;
    list.passing = outerPassing;
    // Only the outermost pass compacts; an inner one would move entries the outer pass has yet to
    // reach.
    if (!list.passing && list.holes) compact(list);
}

void Scene::physicsStep() {
    runHooks<&Behaviour::onPhysicsStep>(physicsHooks_);
}

void Scene::frame() {
    runHooks<&Behaviour::onFrame>(frameHooks_);
}

void Scene::gui() {
    runHooks<&Behaviour::onGui>(guiHooks_);
}

// Only queues: until the flush the object stays in the tree and the finders still return it.
// Queuing it twice is allowed, as destroyTrees skips what is already marked.
void Scene::destroy(SceneObject* object) {
    if (!object || object->destroyed_ || object->scene_ != this) return;
    toDestroy_.push_back(object);
}

void Scene::collectSubtree(SceneObject& object, std::vector<SceneObject*>& out) {
    // Depth first, parents before children, without recursing (a chain may be deep).
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        // Children are pushed last to first so that the first is popped first: for A with children
        // B and C the result is A, B, everything below B, then C.
        for (auto c = o->children_.rbegin(); c != o->children_.rend(); ++c)
            stack.push_back(*c);
    }
}

// Frees nothing, so a hook can still reach the other objects of its batch. A behaviour that never
// loaded gets neither hook but is marked destroyed all the same.
void Scene::runDestroyHooks(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        context_->scenes.objectDestroyed(*o);
        for (auto& b : o->behaviours_) {
            if (b->destroyed_) continue;
            if (b->loaded_ && b->isLive()) b->onDisable();
            if (b->loaded_) b->onDestroy();
            b->destroyed_ = true;
            leaveHooks(*b);
        }
    }
}

void Scene::destroyNow(SceneObject& object) {
    SceneObject* one = &object;
    destroyTrees(std::span<SceneObject* const>(&one, 1));
}

// Every list of the scene is swept once for the whole batch, so that destroying n objects costs
// about n, not n times the size of the scene.
void Scene::destroyTrees(std::span<SceneObject* const> tops, bool wholeScene) {
    std::vector<SceneObject*> subtree;
    std::vector<SceneObject*> detached; // tops whose parent or root entry must go
    for (SceneObject* top : tops) {
        // Gone already, inside an earlier top of the batch, or moved to another scene since it was queued.
        if (top->destroyed_ || top->scene_ != this) continue;
        // All subtrees share one vector; this is where the present top's part begins.
        const std::size_t first = subtree.size();
        collectSubtree(*top, subtree);
        // Marked before the next top is looked at: with tops A and then its child B, B is found
        // already marked and is skipped.
        for (std::size_t i = first; i < subtree.size(); ++i)
            subtree[i]->destroyed_ = true;
        detached.push_back(top);
    }
    if (subtree.empty()) return;
    if (wholeScene) {
        // Everything goes: the finders see nothing from here on, and the caller empties every list.
        names_.clear();
        tags_.clear();
        runDestroyHooks(subtree);
        return;
    }
    const std::unordered_set<const SceneObject*> gone(subtree.begin(), subtree.end());
    auto isGone = [&](const SceneObject* o) { return gone.count(o) != 0; };
    // Names first (a finder called from onDestroy no longer sees the objects going): each name's
    // list is swept once.
    auto sweep = [&](ObjectIndex& index, const std::string& (SceneObject::*key)() const) {
        // Gathered in a set, so fifty objects sharing a name cost one sweep of that name's list
        // instead of fifty.
        std::unordered_set<std::string> keys;
        for (SceneObject* o : subtree)
            keys.insert((o->*key)());
        for (const std::string& k : keys) {
            auto it = index.find(k);
            if (it == index.end()) continue;
            auto& v = it->second;
            v.erase(std::remove_if(v.begin(), v.end(), isGone), v.end());
            if (v.empty()) index.erase(it);
        }
    };
    sweep(names_, &SceneObject::name);
    sweep(tags_, &SceneObject::tag);
    runDestroyHooks(subtree);
    // Collected after the hooks, so a behaviour that a hook added to one of these objects is swept
    // too.
    std::unordered_set<const Behaviour*> goneB;
    for (SceneObject* o : subtree)
        for (auto& b : o->behaviours_)
            goneB.insert(b.get());

    // Parents: each parent's children, and the roots, swept once.
    bool fromRoots = false;
    std::unordered_set<SceneObject*> parents;
    for (SceneObject* top : detached) {
        if (top->parent_)
            parents.insert(top->parent_);
        else
            fromRoots = true;
    }
    for (SceneObject* p : parents) {
        // A parent that is going itself needs no tidying, as its child list is freed with it.
        if (isGone(p)) continue;
        auto& sib = p->children_;
        sib.erase(std::remove_if(sib.begin(), sib.end(), isGone), sib.end());
    }
    for (SceneObject* top : detached)
        top->parent_ = nullptr;
    if (fromRoots) roots_.erase(std::remove_if(roots_.begin(), roots_.end(), isGone), roots_.end());

    // Slots are blanked here and squeezed out later by flushDestroyed, so several batches share
    // one compaction.
    for (auto& b : behaviours_)
        if (b && goneB.count(b)) b = nullptr;
    compactBehaviours_ = true;
    // The kind finders call isLive on every member, so no freed behaviour may stay in an index.
    unindexBehaviours([&](const Behaviour* b) { return goneB.count(b) != 0; });
    structureChanged();
    auto dropGone = [&](std::vector<Behaviour*>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](Behaviour* b) { return goneB.count(b) != 0; }),
                v.end());
    };
    dropGone(pendingLoad_);
    dropGone(pendingStart_);
    // Queued destroys of objects freed here would be left dangling.
    toDestroy_.erase(std::remove_if(toDestroy_.begin(), toDestroy_.end(), isGone), toDestroy_.end());
    // This frees the objects and, with them, their behaviours. It comes last because the sweeps
    // above still compare and follow these pointers.
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const std::unique_ptr<SceneObject>& o) { return isGone(o.get()); }),
                   objects_.end());
}

void Scene::destroyImmediate(SceneObject* object) {
    if (object && object->scene_ == this) destroyNow(*object);
}

// Null entries and objects of other scenes are left out, and the rest go in one batch.
void Scene::destroyImmediate(std::span<SceneObject* const> objects) {
    std::vector<SceneObject*> mine;
    for (SceneObject* o : objects)
        if (o && o->scene_ == this) mine.push_back(o);
    destroyTrees(mine);
}

void Scene::flushDestroyed() {
    // Destroys queued for objects freed since were taken off the queue when they were freed.
    while (!toDestroy_.empty()) {
        auto list = std::move(toDestroy_);
        toDestroy_.clear();
        destroyTrees(list);
    }
    if (compactBehaviours_) {
        behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
        compactBehaviours_ = false;
    }
}

void Scene::clear() {
    // A copy, because destroy hooks may change the roots while the trees are being taken down.
    auto roots = roots_;
    destroyTrees(roots, true);
    toDestroy_.clear();
    behaviours_.clear();
    kinds_.clear();
    for (HookList* list : {&frameHooks_, &physicsHooks_, &guiHooks_})
        list->entries.clear();
    structureChanged();
    pendingLoad_.clear();
    pendingStart_.clear();
    // Objects are freed only after the lists of behaviour pointers are empty.
    objects_.clear();
    roots_.clear();
    // Cleared again because a destroy hook may have created or renamed objects since destroyTrees
    // emptied the indexes.
    names_.clear();
    tags_.clear();
}

// Ownership moves by pointer, so objects and behaviours keep their addresses and outside
// references stay valid. Nothing happens if the object is not in this scene or the target is this
// scene.
void Scene::transferTo(SceneObject& object, Scene& other) {
    if (object.scene_ != this || &other == this) return;
    // A child is cut loose first, since a parent link must not cross scenes.
    if (object.parent_) object.setParent(nullptr, true);
    std::vector<SceneObject*> subtree;
    collectSubtree(object, subtree);
    std::unordered_set<const SceneObject*> moving(subtree.begin(), subtree.end());
    std::unordered_set<const Behaviour*> movingB;
    for (SceneObject* o : subtree)
        for (auto& b : o->behaviours_)
            movingB.insert(b.get());
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (moving.count(it->get())) {
            unindexObject(**it);
            other.indexObject(**it);
            (*it)->scene_ = &other;
            other.objects_.push_back(std::move(*it));
            it = objects_.erase(it);
        } else {
            ++it;
        }
    }
    removeRoot(object);
    other.roots_.push_back(&object);
    for (auto& b : behaviours_)
        if (b && movingB.count(b)) {
            // Has to come before the new number is given, because leave() finds the entry by the
            // old order_.
            leaveHooks(*b);
            // Numbered anew from the other scene's counter: an old number could clash with one
            // there or break its sorting. The walk follows creation order, so the moved behaviours
            // keep their order among themselves.
            b->order_ = ++other.nextOrder_;
            other.behaviours_.push_back(b);
            other.indexBehaviour(*b);
            other.liveChanged(*b);
            b = nullptr;
            compactBehaviours_ = true;
        }
    unindexBehaviours([&](const Behaviour* b) { return movingB.count(b) != 0; });
    structureChanged();
    other.structureChanged();
    auto move = [&](std::vector<Behaviour*>& from, std::vector<Behaviour*>& to) {
        for (Behaviour* b : from)
            if (movingB.count(b)) to.push_back(b);
        from.erase(
            std::remove_if(from.begin(), from.end(), [&](Behaviour* b) { return movingB.count(b) != 0; }),
            from.end());
    };
    move(pendingLoad_, other.pendingLoad_);
    // These still have startQueued_ set, so liveChanged above did not queue them; here each is
    // placed by its load order among those already waiting there.
    for (Behaviour* b : pendingStart_)
        if (movingB.count(b)) other.queueStart(*b);
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                       [&](Behaviour* b) { return movingB.count(b) != 0; }),
                        pendingStart_.end());
    // A destroy queued before the move is dropped, not passed on, so the object lives on in the
    // other scene.
    toDestroy_.erase(std::remove_if(toDestroy_.begin(), toDestroy_.end(),
                                    [&](SceneObject* o) { return moving.count(o) != 0; }),
                     toDestroy_.end());
    if (compactBehaviours_) {
        behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
        compactBehaviours_ = false;
    }
}

static SceneObject* findIn(const std::vector<SceneObject*>& list, std::string_view name) {
    for (SceneObject* o : list) {
        // An inactive object hides its whole branch, so nothing below it is searched.
        if (!o->activeInHierarchy()) continue;
        if (o->name() == name) return o;
        if (SceneObject* f = findIn(o->children(), name)) return f;
    }
    return nullptr;
}

SceneObject* Scene::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') == std::string_view::npos) {
        const auto it = names_.find(nameOrPath);
        if (it == names_.end()) return nullptr;
        // An object is reached by the walk below exactly when it is live; with several of that
        // name, the walk decides which comes first in the tree.
        if (it->second.size() == 1)
            return it->second.front()->activeInHierarchy() ? it->second.front() : nullptr;
        return findIn(roots_, nameOrPath);
    }
    // A leading slash is optional: "/Hud/Panel/Icon" gives the root name "Hud" and leaves
    // "Panel/Icon" for findChild, while "/Hud" means the root itself.
    if (!nameOrPath.empty() && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    const std::size_t slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    for (SceneObject* r : roots_) {
        if (r->name() != first) continue;
        SceneObject* o = slash == std::string_view::npos ? r : r->findChild(nameOrPath.substr(slash + 1));
        // Roots may share a name, so an inactive or failed match moves on to the next root instead
        // of ending the search.
        if (o && o->activeInHierarchy()) return o;
    }
    return nullptr;
}

static void tagged(const std::vector<SceneObject*>& list, std::string_view tag,
                   std::vector<SceneObject*>& out, bool firstOnly) {
    for (SceneObject* o : list) {
        if (!o->activeInHierarchy()) continue;
        if (o->tag() == tag) {
            out.push_back(o);
            if (firstOnly) return;
        }
        tagged(o->children(), tag, out, firstOnly);
        // Stops each outer level too, once a deeper one has found the first match.
        if (firstOnly && !out.empty()) return;
    }
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    if (tag != kDefaultTag) {
        // As with names: the walk reaches exactly the live objects; it only has to decide the order
        // when several of them carry the tag.
        const auto it = tags_.find(tag);
        if (it == tags_.end()) return nullptr;
        SceneObject* only = nullptr;
        int live = 0;
        for (SceneObject* o : it->second)
            if (o->activeInHierarchy() && ++live == 1) only = o;
        // With none live this returns null and with one live that object; from two on, the tree
        // walk below decides which comes first.
        if (live <= 1) return only;
    }
    tagged(roots_, tag, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    if (tag != kDefaultTag) {
        const auto it = tags_.find(tag);
        if (it == tags_.end()) return out;
        for (SceneObject* o : it->second)
            if (o->activeInHierarchy()) out.push_back(o);
        if (out.size() <= 1) return out;
        // The index order is not the tree order, so the matches are dropped and gathered again by
        // the walk.
        out.clear();
    }
    tagged(roots_, tag, out, false);
    return out;
}

// The lists are walked in place, so fn must not add or remove roots or children of an object being
// walked.
static void visit(const std::vector<SceneObject*>& list, const std::function<void(SceneObject&)>& fn) {
    for (SceneObject* o : list) {
        fn(*o);
        visit(o->children(), fn);
    }
}

void Scene::forEachObject(const std::function<void(SceneObject&)>& fn) const {
    visit(roots_, fn);
}

// Copies in two steps: first the whole tree with default-made behaviours, then the fields, since a
// field may refer to an object that is cloned later, such as a first child pointing at the second.
// The batch holds back every onLoad until both steps are done.
SceneObject& Scene::instantiate(const SceneObject& templ, SceneObject* parent) {
    beginBatch();
    CloneMap map;
    std::vector<std::pair<Behaviour*, const Behaviour*>> pairs;
    std::function<SceneObject&(const SceneObject&, SceneObject*)> cloneTree =
        [&](const SceneObject& src, SceneObject* dstParent) -> SceneObject& {
        SceneObject& o = createObject(src.name(), dstParent);
        map.objects[&src] = &o;
        o.setTag(src.tag());
        o.layer_ = src.layer_;
        o.transform().setLocalPosition(src.transform().localPosition());
        o.transform().setLocalRotation(src.transform().localRotation());
        o.transform().setLocalScale(src.transform().localScale());
        o.activeSelf_ = src.activeSelf_;
        // Parents are cloned before children, so the parent's flag is already final here. A copy
        // that is inactive keeps its behaviours in the load queue until it becomes active.
        o.activeInHierarchy_ = src.activeSelf_ && (!dstParent || dstParent->activeInHierarchy_);
        for (const auto& b : src.behaviours()) {
            const TypeInfo* info = TypeRegistry::get().typeOf(*b);
            if (!info || !info->create) {
                log::warning("instantiate: \"" + src.name() +
                             "\" has a behaviour of an unregistered type; not copied");
                continue;
            }
            std::unique_ptr<Behaviour> copy = info->create();
            // Set before the behaviour is added, so that it never counts as live when the
            // template's is disabled.
            copy->enabled_ = b->enabled_;
            Behaviour& added = o.addBehaviour(std::move(copy));
            map.behaviours[b.get()] = &added;
            pairs.emplace_back(&added, b.get());
        }
        for (const SceneObject* c : src.children())
            cloneTree(*c, &o);
        return o;
    };
    SceneObject& root = cloneTree(templ, parent);
    for (auto [dst, src] : pairs) {
        // Not null here: behaviours of unregistered types were skipped above and never entered
        // pairs.
        const TypeInfo* info = TypeRegistry::get().typeOf(*src);
        for (const FieldInfo* f : info->allFields())
            f->copy(*dst, *src, map);
    }
    // Loads run now, with fields and references in place, unless a caller's own batch is still
    // open; then they wait for that one to close.
    endBatch();
    return root;
}

} // namespace kestrel
