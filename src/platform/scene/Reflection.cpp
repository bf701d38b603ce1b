/*
 * Keeps one table of behaviour types for the whole program and uses it to read fields and call
 * operations by name. Registrations enter through TypeRegistry::add; later calls find the entry
 * for an object's actual class and walk from it towards its base types. Callers get raw pointers
 * into entries that the registry owns. The last part reads curve fields, either written inline in
 * the scene data or taken from a curve file through the asset store.
 */
#include "platform/scene/Reflection.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/data/AssetFile.h"
#include "platform/data/JsonText.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

// Looks the base up on each call, so a base may be registered after the types derived from it;
// static initialisers in different source files have no fixed order. typeid(void) stands for no
// base, and a base that isn't registered also ends the walk with null.
const TypeInfo* TypeInfo::base() const {
    if (baseType == std::type_index(typeid(void))) return nullptr;
    return TypeRegistry::get().find(baseType);
}

// Searches the most derived type first, so its field hides one of the same name in a base.
const FieldInfo* TypeInfo::findField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (const auto& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::findOperation(std::string_view opName) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (const auto& o : t->operations)
            if (o.name == opName) return &o;
    return nullptr;
}

// Lists base fields first, the reverse of findField's search order: for C derived from B derived
// from A, the result is A's, B's, then C's. A name declared at two levels appears twice.
std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const TypeInfo*> chain;
    // The walk stops at 16 types; in a longer chain the ones nearest the root are left out.
    for (const TypeInfo* t = this; t && chain.size() < 16; t = t->base())
        chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields)
            out.push_back(&f);
    return out;
}

TypeRegistry& TypeRegistry::get() {
    // Built on the first call, so registrations made during static initialisation find it ready
    // whichever source file runs first.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::add(TypeInfo info) {
    // The first registration of a name wins; a second is logged and dropped.
    if (byName_.count(info.name)) {
        log::error("TypeRegistry: the behaviour type \"" + info.name + "\" is registered twice");
        return;
    }
    // Each entry has its own heap allocation, so its address holds while types_ grows and both
    // maps can keep raw pointers. They must be filled before the move below, which leaves `owned`
    // null.
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    byName_[owned->name] = owned.get();
    byType_[owned->type] = owned.get();
    types_.push_back(std::move(owned));
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::typeOf(const Behaviour& b) const {
    // typeid on the reference gives the object's most derived class. A class that isn't registered
    // yields null even when its base is.
    return find(std::type_index(typeid(b)));
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_)
        out.push_back(t.get());
    return out;
}

std::optional<FieldValue> readField(const Behaviour& b, std::string_view field) {
    const TypeInfo* info = TypeRegistry::get().typeOf(b);
    if (!info) return std::nullopt;
    const FieldInfo* f = info->findField(field);
    // A field can exist without a getter: rotations and colours, for example, have none in their
    // FieldTraits.
    if (!f || !f->get) return std::nullopt;
    return f->get(b);
}

// True means the operation was found and run; operations return nothing, so it tells nothing about
// their outcome.
bool callOperation(Behaviour& b, std::string_view operation) {
    const TypeInfo* info = TypeRegistry::get().typeOf(b);
    if (!info) return false;
    const OperationInfo* op = info->findOperation(operation);
    if (!op) return false;
    op->call(b);
    return true;
}

std::string typeNameOf(const Behaviour& b) {
    const TypeInfo* info = TypeRegistry::get().typeOf(b);
    return info ? info->name : std::string("?");
}

std::string typeListText() {
    std::vector<const TypeInfo*> types = TypeRegistry::get().all();
    // Sorted by name because the registry's own order follows static initialisation, which can
    // differ between builds.
    std::sort(types.begin(), types.end(),
              [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    std::string text;
    for (const TypeInfo* t : types)
        text += t->name + "\t" + (t->sourceFile.empty() ? "-" : t->sourceFile) + "\n";
    return text;
}

// The last "/src/" counts, so "/home/src/game/src/ui/A.cpp" gives "ui/A.cpp". A path with neither
// form gives an empty string, which typeListText prints as "-".
std::string sourcePathBelowSrc(std::string_view compilerPath) {
    if (compilerPath.starts_with("src/"))
        compilerPath.remove_prefix(4);
    else if (const auto at = compilerPath.rfind("/src/"); at != std::string_view::npos)
        compilerPath.remove_prefix(at + 5);
    else
        return {};
    return std::string(compilerPath);
}

// A curve file holds one curve ({"keys": ...}) or named curves ({"curves": {"CL": {...}}}); a field
// addresses a named one as "curves/file.json#CL".
struct CurveFile {
    std::map<std::string, KeyCurve> curves;
};

// Has to stand before load<CurveFile> is used below, as a specialisation must be declared before
// its first use. One bad curve fails the whole file, with the curve's name in the message.
template <> struct AssetLoader<CurveFile> {
    static Result<Asset<CurveFile>> load(const std::filesystem::path& file, AssetStore&) {
        const auto text = readAssetFile(file, "curve", AssetLimits::kCurveBytes);
        if (!text) return Error{text.error()};
        auto parsed = parseJsonText(text.value(), file.string());
        if (!parsed) return Error{parsed.error()};
        nlohmann::json& j = parsed.value();
        auto out = std::make_shared<CurveFile>();
        if (j.is_object() && j.contains("curves")) {
            if (!j["curves"].is_object()) {
                return Error{file.string() + ": /curves: expected an object of named curves"};
            }
            for (auto it = j["curves"].begin(); it != j["curves"].end(); ++it) {
                KeyCurve c;
                if (std::string e = KeyCurve::fromJson(*it, c); !e.empty()) {
                    return Error{file.string() + ": /curves/" + it.key() + ": " + e};
                }
                out->curves[it.key()] = std::move(c);
            }
        } else {
            KeyCurve c;
            if (std::string e = KeyCurve::fromJson(j, c); !e.empty()) {
                return Error{file.string() + ": /: " + e};
            }
            out->curves[""] = std::move(c);
        }
        return Asset<CurveFile>(std::move(out));
    }
};

bool FieldTraits<KeyCurve>::read(KeyCurve& out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string ref = j.get<std::string>();
        const std::size_t hash = ref.find('#');
        // Without a '#', `hash` is npos and substr takes the whole string as the path. The name
        // then left matches the key the loader gives a file's single curve.
        const std::string path = ref.substr(0, hash);
        const std::string name = hash == std::string::npos ? std::string() : ref.substr(hash + 1);
        if (!ctx.assets()) return ctx.fail("no asset store to load \"" + ref + "\"");
        const auto file = ctx.assets()->load<CurveFile>(path);
        if (!file) return ctx.fail(file.error());
        auto it = file.value()->curves.find(name);
        if (it == file.value()->curves.end()) return ctx.fail("no curve named \"" + name + "\" in " + path);
        // Copies the curve, so later changes to this field don't reach the loaded asset.
        out = it->second;
        return true;
    }
    if (std::string e = KeyCurve::fromJson(j, out); !e.empty()) return ctx.fail(e);
    return true;
}

} // namespace kestrel
