/*
 * Collects load errors with their place in the file, finds scene objects by path, and runs work
 * put off until later.
 */
#include "platform/scene/LoadContext.h"

#include "platform/data/JsonText.h"

#include "platform/scene/Scene.h"

namespace kestrel {

std::string LoadContext::where() const {
    return jsonPathText(path_);
}

bool LoadContext::fail(std::string_view what) {
    return failAt(where(), what);
}

// Always returns false, so a caller can record the error and fail in one statement.
bool LoadContext::failAt(std::string_view where, std::string_view what) {
    errors_.push_back(file_ + ": " + std::string(where) + ": " + std::string(what));
    return false;
}

// Among siblings with the same name the first one wins.
static SceneObject* childNamed(const std::vector<SceneObject*>& list, std::string_view name) {
    for (SceneObject* o : list)
        if (o->name() == name) return o;
    return nullptr;
}

// Walks the path one segment at a time. From object A under P, "../B" goes up to P and then to its
// child B; "/P/B" starts at the scene's roots. Stepping above a root object leads to the top
// level, where the next name is looked up among the roots. A path that ends there gives null, just
// like a name not found.
SceneObject* LoadContext::resolve(std::string_view path, SceneObject* root) const {
    bool fromScene = false;
    if (!path.empty() && path.front() == '/') {
        fromScene = true;
        path.remove_prefix(1);
        root = nullptr;
    }
    SceneObject* current = fromScene ? nullptr : root;
    bool atTop = current == nullptr;
    if (path.empty() || path == ".") return current;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!current) return nullptr;
            current = current->parent();
            atTop = current == nullptr;
            continue;
        }
        if (atTop) {
            if (!scene_) return nullptr;
            current = childNamed(scene_->roots(), seg);
        } else {
            current = childNamed(current->children(), seg);
        }
        if (!current) return nullptr;
        atTop = false;
    }
    return current;
}

void LoadContext::runDeferred() {
    // Deferred work may defer more (a reference inside a list of structs); run until none is left.
    while (!deferred_.empty()) {
        // The list is moved out first, since work that defers more would otherwise grow the vector
        // being looped over.
        auto work = std::move(deferred_);
        deferred_.clear();
        for (auto& fn : work)
            fn(*this);
    }
}

} // namespace kestrel
