/*
 * Turns scene and prefab JSON into objects of a Scene, as one all-or-nothing load. Each load makes
 * one Builder, which walks the JSON recursively, creates objects and behaviours, and expands a
 * prefab instance by loading the prefab's document and building its root in place. Errors collect
 * in one LoadContext for the outer document and one per prefab expansion while the walk goes on.
 * Then finish() resolves deferred references and either keeps the result or destroys what was
 * created. The walk and finish() both run between the scene's beginBatch() and endBatch().
 */
#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/data/AssetFile.h"
#include "platform/data/AssetStore.h"
#include "platform/data/JsonText.h"
#include "platform/scene/LoadContext.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace kestrel {

/// A parsed prefab file, cached by the asset store.
struct PrefabDocument {
    nlohmann::json root;
};

template <> struct AssetLoader<PrefabDocument> {
    static Result<Asset<PrefabDocument>> load(const std::filesystem::path& file, AssetStore&) {
        const auto text = readAssetFile(file, "prefab", AssetLimits::kPrefabBytes);
        if (!text) return Error{text.error()};
        auto parsed = parseJsonText(text.value(), file.string());
        if (!parsed) return Error{parsed.error()};
        nlohmann::json& j = parsed.value();
        auto doc = std::make_shared<PrefabDocument>();
        // Both file forms end up in doc->root: {"root": {...}} is unwrapped and its other
        // top-level keys are dropped, while anything else is taken whole. An array or a "root"
        // that is a number therefore gets this far and is refused by the object check below.
        if (j.is_object() && j.contains("root"))
            doc->root = std::move(j["root"]);
        else
            doc->root = std::move(j);
        if (!doc->root.is_object()) return Error{file.string() + ": /: expected a prefab object"};
        return Asset<PrefabDocument>(std::move(doc));
    }
};

namespace {

// A prefix test: rfind with position 0 can only match at the start. "//", "//note" and "_comment2"
// are all skipped, so no property or field whose name starts this way can be set from JSON.
bool isCommentKey(const std::string& k) {
    return k.rfind("//", 0) == 0 || k.rfind("_comment", 0) == 0;
}

// Limits of one load. Objects nest (through children and prefabs) at most kMaxObjectDepth deep: the
// builder recurses once per level. One load creates at most maxObjectsPerLoad objects: prefabs that
// each hold a few instances of the next multiply, and without a cap a handful of small files could
// ask for more objects than the machine has memory.
constexpr int kMaxObjectDepth = 256;
// Not constant because setObjectLimit() replaces it. The value is shared by all loads and read
// afresh for each object.
std::size_t maxObjectsPerLoad = 250000;

// Holds the state of a single load, so it is made anew for each one: the depth, the stop flag and
// the list of created objects are not reset for reuse. Call newContext(), build, then finish()
// once. The scene, the assets and the filter are only referred to and must outlive it.
class Builder {
  public:
    Builder(Scene& scene, AssetStore& assets, const SceneLoader::SpawnFilter* filter = nullptr)
        : scene_(scene), assets_(assets), filter_(filter) {}

    LoadContext& newContext(std::string file) {
        contexts_.emplace_back(std::move(file), &scene_, &assets_);
        return contexts_.back();
    }

    // Builds one object (or prefab instance) under `parent`.
    SceneObject* buildObject(const nlohmann::json& j, SceneObject* parent, LoadContext& ctx, bool fileRoot) {
        if (stopped_) return nullptr;
        // Errors are recorded in the context rather than thrown, and callers carry on with the
        // next sibling. A null result means there is no object to work on; the load's outcome is
        // settled in finish().
        if (!j.is_object()) {
            ctx.fail("expected an object, got " + detail::jsonKind(j));
            return nullptr;
        }
        // The depth is 0 for a top-level object, so 256 levels pass and the 257th fails. A prefab
        // instance uses two levels, one for the instance and one for the prefab's root, because
        // both go through this method.
        if (objectDepth_ >= kMaxObjectDepth) {
            ctx.fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
            stopped_ = true;
            return nullptr;
        }
        // Tested before creating, so with a limit of 3 the fourth object fails. Prefab instances
        // add nothing themselves; only buildPlainObject() appends to created_.
        if (created_.size() >= maxObjectsPerLoad) {
            ctx.fail("more than " + std::to_string(maxObjectsPerLoad) + " objects in one load");
            stopped_ = true;
            return nullptr;
        }
        ++objectDepth_;
        SceneObject* o = j.contains("prefab") ? buildPrefabInstance(j, parent, ctx)
                                              : buildPlainObject(j, parent, ctx, fileRoot);
        --objectDepth_;
        return o;
    }

    SceneObject* buildPlainObject(const nlohmann::json& j, SceneObject* parent, LoadContext& ctx,
                                  bool fileRoot) {
        // The name is read ahead of the other keys because createObject() needs it. A name of the
        // wrong kind records an error and the object is still built as "Object", so that errors
        // further down are checked too.
        std::string name = "Object";
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) {
                ctx.push("name");
                ctx.fail("expected a string, got " + detail::jsonKind(*it));
                ctx.pop();
            } else {
                name = it->get<std::string>();
            }
        }
        SceneObject& o = scene_.createObject(name, parent);
        // Recorded straight after creation, so that discard() can find the object whatever fails
        // later.
        created_.push_back(&o);
        SceneObject* savedRoot = ctx.refRoot();
        // The root of a prefab file becomes the starting point for references while its own
        // behaviours and children are read. It is put back at the end, so the context is left as
        // it was found.
        if (fileRoot) ctx.setRefRoot(&o);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            // These keys are handled outside the loop. The JSON library keeps object keys sorted,
            // so properties are applied in alphabetical order, not in the order written, and none
            // may depend on another having been set first.
            if (key == "name" || key == "behaviours" || key == "children" || isCommentKey(key)) continue;
            if (!applyProperty(o, key, *it, ctx)) {
                ctx.push(key);
                ctx.fail("unknown object property \"" + key + "\"");
                ctx.pop();
            }
        }
        if (auto it = j.find("behaviours"); it != j.end()) {
            ctx.push("behaviours");
            addBehaviours(o, *it, ctx);
            ctx.pop();
        }
        if (auto it = j.find("children"); it != j.end()) {
            ctx.push("children");
            buildChildren(o, *it, ctx);
            ctx.pop();
        }
        if (fileRoot) ctx.setRefRoot(savedRoot);
        return &o;
    }

    void buildChildren(SceneObject& o, const nlohmann::json& arr, LoadContext& ctx) {
        if (!arr.is_array()) {
            ctx.fail("expected an array of objects, got " + detail::jsonKind(arr));
            return;
        }
        for (std::size_t i = 0; i < arr.size(); ++i) {
            ctx.push(i);
            buildObject(arr[i], &o, ctx, false);
            ctx.pop();
        }
    }

    // Returns false for an unknown key (reported by the caller); true when handled (errors reported).
    bool applyProperty(SceneObject& o, const std::string& key, const nlohmann::json& v, LoadContext& ctx) {
        // The key is pushed so that errors in the value carry its JSON path, and popped on the
        // single way out. That is why callers push it again to report an unknown key.
        ctx.push(key);
        bool known = true;
        if (key == "tag") {
            std::string tag;
            if (FieldTraits<std::string>::read(tag, v, ctx)) o.setTag(tag);
        } else if (key == "layer") {
            int layer = 0;
            if (FieldTraits<int>::read(layer, v, ctx)) {
                // Both ends are valid: 31 is set, while 32 or -1 records an error and leaves the
                // layer unchanged.
                if (layer < 0 || layer > 31)
                    ctx.fail("expected a layer from 0 to 31");
                else
                    o.setLayer(layer);
            }
        } else if (key == "active") {
            bool active = true;
            if (FieldTraits<bool>::read(active, v, ctx)) o.setActive(active);
        } else if (key == "position") {
            // The transform is written only after a successful read, so a bad value leaves the
            // position as it was. Rotation and scale work the same way.
            Vec3 p = o.transform().localPosition();
            if (FieldTraits<Vec3>::read(p, v, ctx)) o.transform().setLocalPosition(p);
        } else if (key == "rotation") {
            Vec3 e = o.transform().localEulerAngles();
            if (FieldTraits<Vec3>::read(e, v, ctx)) o.transform().setLocalRotation(Quat::euler(e));
        } else if (key == "scale") {
            Vec3 s = o.transform().localScale();
            if (FieldTraits<Vec3>::read(s, v, ctx)) o.transform().setLocalScale(s);
        } else if (key == "name") {
            // Reached for prefab instances and overrides, which rename an existing object.
            // buildPlainObject() skips this key because it has already used the name.
            std::string n;
            if (FieldTraits<std::string>::read(n, v, ctx)) o.setName(n);
        } else {
            known = false;
        }
        ctx.pop();
        return known;
    }

    void addBehaviours(SceneObject& o, const nlohmann::json& arr, LoadContext& ctx) {
        if (!arr.is_array()) {
            ctx.fail("expected an array of behaviours, got " + detail::jsonKind(arr));
            return;
        }
        for (std::size_t i = 0; i < arr.size(); ++i) {
            ctx.push(i);
            addBehaviour(o, arr[i], ctx);
            ctx.pop();
        }
    }

    void addBehaviour(SceneObject& o, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) {
            ctx.fail("expected a behaviour object, got " + detail::jsonKind(j));
            return;
        }
        auto t = j.find("type");
        if (t == j.end() || !t->is_string()) {
            ctx.fail("expected \"type\": the name of a behaviour type");
            return;
        }
        // Asked before the registry lookup, so a behaviour the filter leaves out is neither
        // checked nor created: an unknown type or a bad field in it does not fail the load.
        if (!kept(t->get<std::string>())) return;
        const TypeInfo* info = TypeRegistry::get().find(t->get<std::string>());
        // A type can be registered without a create function; it cannot be built from JSON and is
        // reported like an unknown one.
        if (!info || !info->create) {
            ctx.push("type");
            ctx.fail("unknown behaviour type \"" + t->get<std::string>() + "\"");
            ctx.pop();
            return;
        }
        // The behaviour is attached first and its fields are read in place afterwards. If a field
        // fails, the behaviour stays on the object until finish() discards the whole load.
        Behaviour& b = o.addBehaviour(info->create());
        readFields(b, *info, j, ctx, true);
    }

    void readFields(Behaviour& b, const TypeInfo& info, const nlohmann::json& j, LoadContext& ctx,
                    bool withType) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            // In a behaviour object "type" sits among the fields and must be skipped. An override
            // keeps its fields in a separate object, so there withType is false and "type" is
            // looked up like any other field.
            if ((withType && key == "type") || isCommentKey(key)) continue;
            ctx.push(key);
            // Tested before the type's own fields, so "enabled" always sets the behaviour's switch
            // and a registered field of that name would not be reached from JSON.
            if (key == "enabled") {
                bool e = true;
                if (FieldTraits<bool>::read(e, *it, ctx)) b.setEnabled(e);
            } else if (const FieldInfo* f = info.findField(key)) {
                f->read(b, *it, ctx);
            } else {
                ctx.fail("unknown field \"" + key + "\" of " + info.name);
            }
            ctx.pop();
        }
    }

    SceneObject* buildPrefabInstance(const nlohmann::json& j, SceneObject* parent, LoadContext& ctx) {
        ctx.push("prefab");
        const auto& p = j["prefab"];
        if (!p.is_string()) {
            ctx.fail("expected a prefab path, got " + detail::jsonKind(p));
            ctx.pop();
            return nullptr;
        }
        const std::string path = p.get<std::string>();
        // The chain is empty for the outermost prefab, so the filter is not asked about the prefab
        // being spawned, only about prefabs nested in it. One left out returns null without an
        // error, so the rest of the load goes on.
        if (!prefabChain_.empty() && !keptPrefab(path)) {
            ctx.pop();
            return nullptr;
        }
        // A prefab inside itself, at any depth, would expand without end: refused before it is read.
        const std::string file = assets_.resolve(path).lexically_normal().string();
        // Files are compared by resolved, normalised path, so "prefabs/x/../a.json" and
        // "prefabs/a.json" count as the same prefab. The second member of the pair keeps the path
        // as written, for the message.
        auto same = [&](const std::pair<std::string, std::string>& p) { return p.first == file; };
        // The message starts at the first repeat, not at the outermost prefab: with x, a, b open
        // and a asked for again, it reads "a -> b -> a". Stopping the whole build here keeps the
        // other branches from running into the same loop.
        if (auto first = std::find_if(prefabChain_.begin(), prefabChain_.end(), same);
            first != prefabChain_.end()) {
            std::string chain;
            for (auto it = first; it != prefabChain_.end(); ++it)
                chain += it->second + " -> ";
            ctx.fail("a prefab that contains itself: " + chain + path);
            stopped_ = true;
            ctx.pop();
            return nullptr;
        }
        const auto doc = assets_.load<PrefabDocument>(path);
        if (!doc) {
            ctx.fail(doc.error());
            ctx.pop();
            return nullptr;
        }
        ctx.pop();
        // Each expansion gets its own context, even when one prefab is used twice, so errors name
        // the prefab's file and references start from this copy's root. `ctx` remains the context
        // of the file that holds the instance.
        LoadContext& inner = newContext(assets_.resolve(path).string());
        // The prefab is on the chain only while its own root is built. Children added by the
        // instance are built after the pop, so an instance of A may hold another A as an added
        // child without counting as a loop.
        prefabChain_.emplace_back(file, path);
        SceneObject* root = buildObject(doc.value()->root, parent, inner, true);
        prefabChain_.pop_back();
        if (!root) return nullptr;
        // Applied after the prefab's root is complete, so the instance wins: a prefab scale of 1
        // with an instance scale of 2 gives 2. With nested prefabs the outermost instance is
        // applied last.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "prefab" || key == "overrides" || key == "behaviours" || key == "children" ||
                isCommentKey(key))
                continue;
            if (!applyProperty(*root, key, *it, ctx)) {
                ctx.push(key);
                ctx.fail("unknown object property \"" + key + "\"");
                ctx.pop();
            }
        }
        // Overrides come before the added behaviours and children, so their paths and indexes see
        // just what the prefab built. Swapping the steps could make an index pick an added
        // behaviour.
        if (auto it = j.find("overrides"); it != j.end()) {
            ctx.push("overrides");
            applyOverrides(*root, *it, ctx);
            ctx.pop();
        }
        if (auto it = j.find("behaviours"); it != j.end()) {
            ctx.push("behaviours");
            addBehaviours(*root, *it, ctx);
            ctx.pop();
        }
        if (auto it = j.find("children"); it != j.end()) {
            ctx.push("children");
            buildChildren(*root, *it, ctx);
            ctx.pop();
        }
        return root;
    }

    void applyOverrides(SceneObject& root, const nlohmann::json& arr, LoadContext& ctx) {
        if (!arr.is_array()) {
            ctx.fail("expected an array of overrides, got " + detail::jsonKind(arr));
            return;
        }
        SceneObject* savedRoot = ctx.refRoot();
        // References inside overrides start from the instance's root, as they do in the prefab
        // itself. Restoring the old root matters because the added behaviours and children are
        // read next with the same context.
        ctx.setRefRoot(&root);
        for (std::size_t i = 0; i < arr.size(); ++i) {
            ctx.push(i);
            applyOverride(root, arr[i], ctx);
            ctx.pop();
        }
        ctx.setRefRoot(savedRoot);
    }

    void applyOverride(SceneObject& root, const nlohmann::json& o, LoadContext& ctx) {
        if (!o.is_object()) {
            ctx.fail("expected an override object, got " + detail::jsonKind(o));
            return;
        }
        // An override without "path" targets the prefab's root.
        std::string path = ".";
        if (auto it = o.find("path"); it != o.end()) {
            if (!it->is_string()) {
                ctx.push("path");
                ctx.fail("expected an object path");
                ctx.pop();
                return;
            }
            path = it->get<std::string>();
        }
        SceneObject* target = ctx.resolve(path, &root);
        if (!target) {
            ctx.push("path");
            ctx.fail("no object at path \"" + path + "\" in the prefab");
            ctx.pop();
            return;
        }
        const TypeInfo* info = nullptr;
        if (auto it = o.find("type"); it != o.end()) {
            // A "type" that is not a string leaves info null and fails as unknown. An override
            // with no "type" at all is fine as long as it has no "fields".
            if (it->is_string()) info = TypeRegistry::get().find(it->get<std::string>());
            if (!info) {
                ctx.push("type");
                ctx.fail("unknown behaviour type " + it->dump());
                ctx.pop();
                return;
            }
        }
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& key = it.key();
            if (key == "path" || key == "type" || key == "fields" || key == "index" || isCommentKey(key))
                continue;
            if (!applyProperty(*target, key, *it, ctx)) {
                ctx.push(key);
                ctx.fail("unknown override property \"" + key + "\"");
                ctx.pop();
            }
        }
        auto fields = o.find("fields");
        // Properties such as "position" are applied by now, so a filtered spawn still moves
        // objects and skips only the fields of behaviours it left out. Going on would fail, as
        // there is no such behaviour to match.
        if (fields == o.end() || (info && !kept(info->name))) return;
        ctx.push("fields");
        if (!info) {
            ctx.fail("overriding fields needs the behaviour's \"type\"");
        } else if (!fields->is_object()) {
            ctx.fail("expected an object of field values");
        } else {
            int index = 0;
            if (auto ix = o.find("index"); ix != o.end() && ix->is_number_integer()) index = ix->get<int>();
            Behaviour* match = nullptr;
            int seen = 0;
            // The index counts only behaviours of this type. With Wing, Light, Wing on the object,
            // index 1 picks the third behaviour. A missing index means 0, and one past the last
            // match, or a negative one, finds nothing and is reported.
            for (const auto& b : target->behaviours()) {
                if (TypeRegistry::get().typeOf(*b) != info) continue;
                if (seen++ == index) {
                    match = b.get();
                    break;
                }
            }
            if (!match)
                ctx.fail("object \"" + target->name() + "\" has no " + info->name + " to override");
            else
                readFields(*match, *info, *fields, ctx, false);
        }
        ctx.pop();
    }

    // Resolves references; on any error removes what was built. Returns the first error.
    std::string finish() {
        // A prefab's own references resolve before those its instance overrides: prefab contexts are made
        // after the context that instantiates them, so the newest go first.
        for (auto c = contexts_.rbegin(); c != contexts_.rend(); ++c)
            c->runDeferred();
        // Checked oldest first, the reverse of the order above, and only after all deferred work
        // has run, so unresolved references count as failures too. An error in the outer file is
        // thus returned ahead of one in a prefab it uses.
        for (auto& c : contexts_)
            if (c.failed()) {
                discard();
                return c.firstError();
            }
        return {};
    }

    // Destroys only the tops, since their descendants go with them. If A was created with child B,
    // A is a top and B is not. For a prefab spawned under an existing parent, the prefab's root is
    // the top and that parent is left alone.
    void discard() {
        // The tops of what was built: objects whose parent was not built by this load.
        const std::unordered_set<const SceneObject*> built(created_.begin(), created_.end());
        std::vector<SceneObject*> tops;
        for (SceneObject* o : created_)
            if (!built.count(o->parent())) tops.push_back(o);
        scene_.destroyImmediate(tops);
        created_.clear();
    }

  private:
    // Keeps everything when there is no filter or its function is empty; otherwise the function
    // decides.
    bool kept(const std::string& type) const {
        return !filter_ || !filter_->keepBehaviour || filter_->keepBehaviour(type);
    }
    bool keptPrefab(const std::string& path) const {
        return !filter_ || !filter_->keepPrefab || filter_->keepPrefab(path);
    }

    Scene& scene_;
    AssetStore& assets_;
    const SceneLoader::SpawnFilter* filter_;
    // A deque because appending leaves references to its elements valid. The callers up the
    // recursion still hold their LoadContext& while nested prefabs add new ones; a vector could
    // move them.
    std::deque<LoadContext> contexts_;
    // Pointers to objects that live in the scene, in creation order. It serves both as the count
    // for the limit and as the list to undo.
    std::vector<SceneObject*> created_;
    // The prefabs being expanded, outermost first: the file, and its path as written.
    std::vector<std::pair<std::string, std::string>> prefabChain_;
    int objectDepth_ = 0;
    bool stopped_ = false; // a limit was hit: nothing more is built
};

} // namespace

namespace SceneLoader {

static Status loadDocument(Scene& scene, const nlohmann::json& doc, const std::string& label,
                           AssetStore& assets) {
    // Returns before the batch begins, so there is no endBatch() to match. From the next line on,
    // the function must run through to endBatch() even when the load fails.
    if (!doc.is_object()) return Error{label + ": /: expected a scene object with \"objects\""};
    scene.beginBatch();
    AssetStore::FailureScope failures(assets);
    Builder builder(scene, assets);
    LoadContext& ctx = builder.newContext(label);
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        // The scene's "name" is accepted and not used. Other unknown keys record an error, which
        // fails the load in finish(), though the objects are still read.
        if (key == "objects" || key == "name" || isCommentKey(key)) continue;
        ctx.push(key);
        ctx.fail("unknown scene property \"" + key + "\"");
        ctx.pop();
    }
    auto objects = doc.find("objects");
    if (objects == doc.end()) {
        ctx.fail("expected \"objects\": an array of objects");
    } else {
        ctx.push("objects");
        if (!objects->is_array()) {
            ctx.fail("expected an array of objects, got " + detail::jsonKind(*objects));
        } else {
            for (std::size_t i = 0; i < objects->size(); ++i) {
                ctx.push(i);
                // A null parent makes these top-level objects. They are not file roots: a scene
                // has many, so none becomes the starting point for references.
                builder.buildObject((*objects)[i], nullptr, ctx, false);
                ctx.pop();
            }
        }
        ctx.pop();
    }
    // Must come before endBatch(): references are resolved, or a failed load's objects removed,
    // while the batch is still open.
    std::string error = builder.finish();
    scene.endBatch();
    if (!error.empty()) return Error{std::move(error)};
    return Status{};
}

Status loadSceneText(Scene& scene, std::string_view json, const std::string& fileLabel, AssetStore& assets) {
    // Text that does not parse returns here, before the scene is touched.
    const auto doc = parseJsonText(json, fileLabel);
    if (!doc) return Error{doc.error()};
    return loadDocument(scene, doc.value(), fileLabel, assets);
}

Status loadSceneFile(Scene& scene, const std::filesystem::path& file, AssetStore& assets) {
    const auto text = readAssetFile(file, "scene", AssetLimits::kSceneBytes);
    if (!text) return Error{text.error()};
    return loadSceneText(scene, text.value(), file.string(), assets);
}

std::size_t setObjectLimit(std::size_t limit) {
    // Returning the previous limit lets the caller put it back afterwards.
    return std::exchange(maxObjectsPerLoad, limit);
}

Result<SceneObject*> instantiatePrefab(Scene& scene, std::string_view prefabPath, SceneObject* parent,
                                       AssetStore& assets) {
    // An empty filter keeps everything. The temporary lives until the call returns, which is long
    // enough for the Builder that points to it.
    return instantiatePrefab(scene, prefabPath, parent, assets, SpawnFilter{});
}

Result<SceneObject*> instantiatePrefab(Scene& scene, std::string_view prefabPath, SceneObject* parent,
                                       AssetStore& assets, const SpawnFilter& filter) {
    // The spawn is written as a JSON prefab instance with no overrides, so it takes the same path
    // as instances in files, with the same loop check and limits. The nested braces make an object
    // with one key, not an array.
    nlohmann::json instance = {{"prefab", std::string(prefabPath)}};
    scene.beginBatch();
    AssetStore::FailureScope failures(assets);
    Builder builder(scene, assets, &filter);
    LoadContext& ctx = builder.newContext("(spawn)");
    SceneObject* root = builder.buildObject(instance, parent, ctx, false);
    std::string error = builder.finish();
    scene.endBatch();
    // The root is handed out only when the load kept its objects. After an error finish() has
    // destroyed them, so the pointer must not be used.
    if (!error.empty() || !root) return Error{std::move(error)};
    return root;
}

} // namespace SceneLoader
} // namespace kestrel
