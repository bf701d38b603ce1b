// The one registry of behaviour types: the name used in scene data, a factory, the public fields
// (name, type, member) and the named operations. The scene loader, scheduled calls by name, tween
// callbacks, button bindings and "read a field by name" all use it.
//
//     KESTREL_BEHAVIOUR(Wing, "Wing", [](auto& t) {
//         t.field("SectionCount", &Wing::SectionCount);
//         t.op("UpdateWingGeometry", &Wing::UpdateWingGeometry);
//     });
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "math/Vec2.h"
#include "math/Vec3.h"

namespace kestrel {

class Behaviour;
class LoadContext;
class CloneMap;

/// A field's value as read by name at run time.
using FieldValue = std::variant<bool, int, float, std::string, Vec2, Vec3>;

/// Reads, reports and copies one member of an owner type (a behaviour or a reflected struct).
template <class Owner> struct MemberField {
    std::string name;
    std::string typeName;
    /// Reads the member from data; on failure reports through the load context and returns false.
    std::function<bool(Owner&, const nlohmann::json&, LoadContext&)> read;
    /// The value for "read a field by name"; empty for kinds that have no FieldValue form.
    std::function<std::optional<FieldValue>(const Owner&)> get;
    /// Copies the member for instantiate, remapping references into the copied subtree.
    std::function<void(Owner&, const Owner&, const CloneMap&)> copy;
};

using FieldInfo = MemberField<Behaviour>;

struct OperationInfo {
    std::string name;
    std::function<void(Behaviour&)> call;
};

struct TypeInfo {
    std::string name;
    /// The source file that registers the type, relative to src/ ("cameras/nave_cam.cpp");
    /// empty for types registered outside src/ (tests).
    std::string sourceFile;
    std::type_index type = typeid(void);
    std::type_index baseType = typeid(void);
    /// Null for abstract types, which only lend their fields to derived ones.
    std::function<std::unique_ptr<Behaviour>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    /// Searches this type, then its registered bases.
    const FieldInfo* findField(std::string_view name) const;
    const OperationInfo* findOperation(std::string_view name) const;
    const TypeInfo* base() const;
    /// Every field of the type and its bases, bases first.
    std::vector<const FieldInfo*> allFields() const;
};

class TypeRegistry {
  public:
    static TypeRegistry& get();
    void add(TypeInfo info);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    const TypeInfo* typeOf(const Behaviour& b) const;
    std::vector<const TypeInfo*> all() const;

  private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

/// Every registered type, one a line sorted by name: the data name, a tab, its source file.
std::string typeListText();
/// The part of a compiler file path after its last "src/" folder; empty when it has none.
std::string sourcePathBelowSrc(std::string_view compilerPath);

/// Reads a reflected field of a behaviour by name (float, int, bool, string, Vec2 or Vec3 kinds).
std::optional<FieldValue> readField(const Behaviour& b, std::string_view field);
/// Calls a registered void() operation by name; false when the type has none of that name.
bool callOperation(Behaviour& b, std::string_view operation);
/// The data name of the behaviour's type, or "?" for an unregistered one.
std::string typeNameOf(const Behaviour& b);

} // namespace kestrel
