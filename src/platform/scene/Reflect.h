// Registration side of the reflection registry: FieldTraits (how a field type is read from data,
// reported by name and copied), the type builders and the KESTREL_BEHAVIOUR / KESTREL_ENUM macros.
// Include this in the .cpp that registers a type; other code needs only Reflection.h.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "math/Color.h"
#include "math/Quat.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/data/AssetStore.h"
#include "platform/data/KeyCurve.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/LoadContext.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

/// How one field type is read from data, read by name, and copied. Specialise for new field types:
///   static std::string name();
///   static bool read(T& out, const nlohmann::json& j, LoadContext& ctx);   // report with ctx.fail
///   static std::optional<FieldValue> get(const T&);                        // optional
///   static void copy(T& dst, const T& src, const CloneMap&);               // optional (default: assign)
template <class T, class Enable = void> struct FieldTraits;

namespace detail {
// What the templates below need of a JSON value, defined in Reflect.cpp so that a file registering a
// behaviour does not compile the JSON library.
std::string jsonKind(const nlohmann::json& j);
bool expected(LoadContext& ctx, const char* what, const nlohmann::json& j);
bool jsonIsNull(const nlohmann::json& j);
bool jsonIsArray(const nlohmann::json& j);
bool jsonIsObject(const nlohmann::json& j);
/// Elements of an array.
std::size_t jsonSize(const nlohmann::json& j);
const nlohmann::json& jsonAt(const nlohmann::json& j, std::size_t i);
/// The text of a string value; null for any other kind.
const std::string* jsonString(const nlohmann::json& j);
/// An integer value read as int; false (and `out` untouched) for any other kind.
bool jsonInteger(const nlohmann::json& j, int& out);
/// Reads an object path (see LoadContext::resolve); `isNull` tells a null (no object). Once the load has
/// made every object, `found` gets the object at the path, or the path is reported as naming none.
using ReferenceFound = std::function<void(LoadContext& ctx, SceneObject& object, const std::string& where,
                                          const std::string& path)>;
bool readObjectReference(const nlohmann::json& j, LoadContext& ctx, bool& isNull,
                         const ReferenceFound& found);
/// Calls `visit` with each member of an object, in the object's order.
void jsonForEachMember(const nlohmann::json& j,
                       const std::function<void(const std::string& key, const nlohmann::json& value)>& visit);
template <class T>
concept HasGet = requires(const T& v) {
    FieldTraits<T>::get(v);
};
template <class T>
concept HasCopy = requires(T& d, const T& s, const CloneMap& m) {
    FieldTraits<T>::copy(d, s, m);
};
template <class T>
concept HasReflect = requires {
    T::reflect;
};
} // namespace detail

template <> struct FieldTraits<bool> {
    static std::string name() { return "bool"; }
    static bool read(bool& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const bool& v) { return FieldValue(v); }
};

template <> struct FieldTraits<int> {
    static std::string name() { return "int"; }
    static bool read(int& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const int& v) { return FieldValue(v); }
};

template <> struct FieldTraits<float> {
    static std::string name() { return "float"; }
    static bool read(float& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const float& v) { return FieldValue(v); }
};

/// Double-precision fields (frame intervals, timings kept in double); FieldValue carries them as float.
template <> struct FieldTraits<double> {
    static std::string name() { return "double"; }
    static bool read(double& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const double& v) { return FieldValue(static_cast<float>(v)); }
};

template <> struct FieldTraits<std::string> {
    static std::string name() { return "string"; }
    static bool read(std::string& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const std::string& v) { return FieldValue(v); }
};

template <> struct FieldTraits<Vec2> {
    static std::string name() { return "Vec2"; }
    static bool read(Vec2& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const Vec2& v) { return FieldValue(v); }
};

template <> struct FieldTraits<Vec3> {
    static std::string name() { return "Vec3"; }
    static bool read(Vec3& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const Vec3& v) { return FieldValue(v); }
};

/// Rotations are written as Euler angles in degrees [x, y, z].
template <> struct FieldTraits<Quat> {
    static std::string name() { return "rotation"; }
    static bool read(Quat& out, const nlohmann::json& j, LoadContext& ctx);
};

template <> struct FieldTraits<Color> {
    static std::string name() { return "Color"; }
    static bool read(Color& out, const nlohmann::json& j, LoadContext& ctx);
};

template <> struct FieldTraits<KeyCurve> {
    static std::string name() { return "KeyCurve"; }
    static bool read(KeyCurve& out, const nlohmann::json& j, LoadContext& ctx);
};

/// Enum names for scene data; fill with KESTREL_ENUM beside the enum's behaviour.
template <class E> struct EnumNames { static inline std::vector<std::pair<std::string, E>> values; };

template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string name() { return "enum"; }
    static bool read(E& out, const nlohmann::json& j, LoadContext& ctx) {
        if (const std::string* text = detail::jsonString(j)) {
            for (const auto& [n, v] : EnumNames<E>::values)
                if (n == *text) {
                    out = v;
                    return true;
                }
            std::string options;
            for (const auto& [n, v] : EnumNames<E>::values)
                options += (options.empty() ? "" : ", ") + n;
            return ctx.fail("unknown value \"" + *text + "\" (expected one of: " + options + ")");
        }
        if (int number = 0; detail::jsonInteger(j, number)) {
            out = static_cast<E>(number);
            return true;
        }
        return detail::expected(ctx, "an enum name", j);
    }
    static std::optional<FieldValue> get(const E& v) { return FieldValue(static_cast<int>(v)); }
};

/// A reference to an object, written as its path (see LoadContext::resolve); null for none.
template <> struct FieldTraits<SceneObject*> {
    static std::string name() { return "object reference"; }
    static bool read(SceneObject*& out, const nlohmann::json& j, LoadContext& ctx);
    static void copy(SceneObject*& dst, SceneObject* const& src, const CloneMap& map) { dst = map.map(src); }
};

/// A reference to a behaviour of type T on the object at a path.
template <class T> struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
    static std::string name() { return "behaviour reference"; }
    static bool read(T*& out, const nlohmann::json& j, LoadContext& ctx) {
        bool isNull = false;
        const bool ok = detail::readObjectReference(
            j, ctx, isNull,
            [&out](LoadContext& c, SceneObject& o, const std::string& where, const std::string& path) {
                T* b = o.getBehaviour<T>();
                if (!b) {
                    const TypeInfo* info = TypeRegistry::get().find(std::type_index(typeid(T)));
                    c.failAt(where, "object \"" + path + "\" has no " +
                                        (info ? info->name : std::string("such behaviour")));
                    return;
                }
                out = b;
            });
        if (isNull) out = nullptr;
        return ok;
    }
    static void copy(T*& dst, T* const& src, const CloneMap& map) {
        dst = src ? static_cast<T*>(map.map(static_cast<Behaviour*>(src))) : nullptr;
    }
};

/// An asset by path relative to the assets folder; null for none.
template <class T> struct FieldTraits<std::shared_ptr<const T>> {
    static std::string name() { return "asset path"; }
    static bool read(std::shared_ptr<const T>& out, const nlohmann::json& j, LoadContext& ctx) {
        if (detail::jsonIsNull(j)) {
            out.reset();
            return true;
        }
        const std::string* path = detail::jsonString(j);
        if (!path) return detail::expected(ctx, "an asset path", j);
        if (!ctx.assets()) return ctx.fail("no asset store to load \"" + *path + "\"");
        auto loaded = ctx.assets()->template load<T>(*path);
        if (!loaded) {
            out.reset();
            return ctx.fail(loaded.error().empty() ? "cannot load \"" + *path + "\"" : loaded.error());
        }
        out = std::move(loaded).value();
        return true;
    }
};

template <class T> struct FieldTraits<std::vector<T>> {
    static std::string name() { return "list of " + FieldTraits<T>::name(); }
    static bool read(std::vector<T>& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!detail::jsonIsArray(j)) return detail::expected(ctx, "an array", j);
        // Sized first: deferred references hold the elements' addresses.
        out.clear();
        out.resize(detail::jsonSize(j));
        bool ok = true;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ctx.push(i);
            ok = FieldTraits<T>::read(out[i], detail::jsonAt(j, i), ctx) && ok;
            ctx.pop();
        }
        return ok;
    }
    static void copy(std::vector<T>& dst, const std::vector<T>& src, const CloneMap& map) {
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i) {
            if constexpr (detail::HasCopy<T>)
                FieldTraits<T>::copy(dst[i], src[i], map);
            else
                dst[i] = src[i];
        }
    }
};

/// Lists of flags: std::vector<bool> packs its elements, so they are read one by one.
template <> struct FieldTraits<std::vector<bool>> {
    static std::string name() { return "list of bool"; }
    static bool read(std::vector<bool>& out, const nlohmann::json& j, LoadContext& ctx);
};

template <class Owner, class Concrete, class M, class C>
MemberField<Owner> makeMemberField(std::string name, M C::*member) {
    MemberField<Owner> f;
    f.name = std::move(name);
    f.typeName = FieldTraits<M>::name();
    f.read = [member](Owner& o, const nlohmann::json& j, LoadContext& ctx) {
        return FieldTraits<M>::read(static_cast<Concrete&>(o).*member, j, ctx);
    };
    if constexpr (detail::HasGet<M>)
        f.get = [member](const Owner& o) {
            return FieldTraits<M>::get(static_cast<const Concrete&>(o).*member);
        };
    f.copy = [member](Owner& d, const Owner& s, const CloneMap& map) {
        auto& dst = static_cast<Concrete&>(d).*member;
        const auto& src = static_cast<const Concrete&>(s).*member;
        if constexpr (detail::HasCopy<M>)
            FieldTraits<M>::copy(dst, src, map);
        else
            dst = src;
    };
    return f;
}

/// Fields of a plain struct used as a field type: give it `static void reflect(StructBuilder<S>&)`.
template <class S> class StructBuilder {
  public:
    template <class M, class C> StructBuilder& field(std::string name, M C::*member) {
        fields.push_back(makeMemberField<S, S>(std::move(name), member));
        return *this;
    }
    std::vector<MemberField<S>> fields;
};

template <class S> struct FieldTraits<S, std::enable_if_t<detail::HasReflect<S>>> {
    static const std::vector<MemberField<S>>& fields() {
        static const std::vector<MemberField<S>> f = [] {
            StructBuilder<S> b;
            S::reflect(b);
            return b.fields;
        }();
        return f;
    }
    static std::string name() { return "object"; }
    static bool read(S& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!detail::jsonIsObject(j)) return detail::expected(ctx, "an object", j);
        bool ok = true;
        detail::jsonForEachMember(j, [&](const std::string& key, const nlohmann::json& value) {
            const MemberField<S>* field = nullptr;
            for (const auto& f : fields())
                if (f.name == key) field = &f;
            ctx.push(key);
            if (!field)
                ok = ctx.fail("unknown field \"" + key + "\"");
            else
                ok = field->read(out, value, ctx) && ok;
            ctx.pop();
        });
        return ok;
    }
    static void copy(S& dst, const S& src, const CloneMap& map) {
        for (const auto& f : fields())
            f.copy(dst, src, map);
    }
};

/// Declares the fields and operations of a behaviour type.
template <class T> class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    template <class M, class C> TypeBuilder& field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another type");
        info_.fields.push_back(makeMemberField<Behaviour, T>(std::move(name), member));
        return *this;
    }
    template <class C> TypeBuilder& op(std::string name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "operation of another type");
        info_.operations.push_back(
            OperationInfo{std::move(name), [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); }});
        return *this;
    }
    /// Inherits the fields and operations registered for a base class.
    template <class B> TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.baseType = std::type_index(typeid(B));
        return *this;
    }

  private:
    TypeInfo& info_;
};

template <class T, class Fn>
bool registerBehaviour(const char* name, Fn&& declare, const char* sourceFile = "") {
    TypeInfo info;
    info.name = name;
    info.sourceFile = sourcePathBelowSrc(sourceFile);
    info.type = std::type_index(typeid(T));
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Behaviour>(new T()); };
    TypeBuilder<T> builder(info);
    declare(builder);
    TypeRegistry::get().add(std::move(info));
    return true;
}

} // namespace kestrel

#define KESTREL_CONCAT_INNER(a, b) a##b
#define KESTREL_CONCAT(a, b) KESTREL_CONCAT_INNER(a, b)

/// Registers a behaviour type under its data name, with a lambda declaring fields and operations.
#define KESTREL_BEHAVIOUR(Type, Name, ...)                                                                   \
    [[maybe_unused]] static const bool KESTREL_CONCAT(kestrelRegistered_, __LINE__) =                        \
        ::kestrel::registerBehaviour<Type>(Name, __VA_ARGS__, __FILE__)

/// Names the values of an enum for scene data: KESTREL_ENUM(Mode, {"Fast", Mode::Fast}, {"Slow",
/// Mode::Slow});
#define KESTREL_ENUM(Type, ...)                                                                              \
    [[maybe_unused]] static const bool KESTREL_CONCAT(kestrelEnum_, __LINE__) =                              \
        (::kestrel::EnumNames<Type>::values = {__VA_ARGS__}, true)
