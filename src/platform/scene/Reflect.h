// Registration side of the reflection registry: FieldTraits (how a field type is read from data,
// reported by name and copied), the type builders and the KESTREL_BEHAVIOUR / KESTREL_ENUM macros.
// Include this in the .cpp that registers a type; other code needs only Reflection.h.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "math/Color.h"
#include "math/Quat.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/data/AssetStore.h"
#include "platform/data/KeyCurve.h"
#include "platform/data/LoadContext.h"
#include "platform/scene/Behaviour.h"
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
inline std::string jsonKind(const nlohmann::json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    if (j.is_number_integer() || j.is_number_unsigned()) return "an integer";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    return "an object";
}
inline bool expected(LoadContext& ctx, const char* what, const nlohmann::json& j) {
    return ctx.fail(std::string("expected ") + what + ", got " + jsonKind(j));
}
inline bool readFloats(const nlohmann::json& j, float* out, std::size_t n, const char* const* names) {
    if (j.is_array()) {
        if (j.size() != n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!j[i].is_number()) return false;
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        for (std::size_t i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            if (it == j.end()) continue;   // axes not named keep their value
            if (!it->is_number()) return false;
            out[i] = it->get<float>();
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (std::size_t i = 0; i < n; ++i) known = known || it.key() == names[i];
            if (!known) return false;
        }
        return true;
    }
    return false;
}
template <class T> concept HasGet = requires(const T& v) { FieldTraits<T>::get(v); };
template <class T> concept HasCopy = requires(T& d, const T& s, const CloneMap& m) { FieldTraits<T>::copy(d, s, m); };
template <class T> concept HasReflect = requires { T::reflect; };
} // namespace detail

template <> struct FieldTraits<bool> {
    static std::string name() { return "bool"; }
    static bool read(bool& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_boolean()) return detail::expected(ctx, "true or false", j);
        out = j.get<bool>();
        return true;
    }
    static std::optional<FieldValue> get(const bool& v) { return FieldValue(v); }
};

template <> struct FieldTraits<int> {
    static std::string name() { return "int"; }
    static bool read(int& out, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            const auto v = j.get<long long>();
            if (v < INT32_MIN || v > INT32_MAX) return ctx.fail("integer out of range");
            out = static_cast<int>(v);
            return true;
        }
        if (j.is_number_float()) {
            const double d = j.get<double>();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2e9) {
                out = static_cast<int>(d);
                return true;
            }
        }
        return detail::expected(ctx, "an integer", j);
    }
    static std::optional<FieldValue> get(const int& v) { return FieldValue(v); }
};

template <> struct FieldTraits<float> {
    static std::string name() { return "float"; }
    static bool read(float& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_number()) return detail::expected(ctx, "a number", j);
        const double d = j.get<double>();
        if (!std::isfinite(d)) return ctx.fail("expected a finite number");
        out = static_cast<float>(d);
        return true;
    }
    static std::optional<FieldValue> get(const float& v) { return FieldValue(v); }
};

/// Double-precision fields (frame intervals, timings kept in double); FieldValue carries them as float.
template <> struct FieldTraits<double> {
    static std::string name() { return "double"; }
    static bool read(double& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_number()) return detail::expected(ctx, "a number", j);
        const double d = j.get<double>();
        if (!std::isfinite(d)) return ctx.fail("expected a finite number");
        out = d;
        return true;
    }
    static std::optional<FieldValue> get(const double& v) { return FieldValue(static_cast<float>(v)); }
};

template <> struct FieldTraits<std::string> {
    static std::string name() { return "string"; }
    static bool read(std::string& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) return detail::expected(ctx, "a string", j);
        out = j.get<std::string>();
        return true;
    }
    static std::optional<FieldValue> get(const std::string& v) { return FieldValue(v); }
};

template <> struct FieldTraits<Vec2> {
    static std::string name() { return "Vec2"; }
    static bool read(Vec2& out, const nlohmann::json& j, LoadContext& ctx) {
        static const char* const names[] = {"x", "y"};
        float v[2] = {out.x, out.y};
        if (!detail::readFloats(j, v, 2, names)) return detail::expected(ctx, "[x, y]", j);
        out = Vec2{v[0], v[1]};
        return true;
    }
    static std::optional<FieldValue> get(const Vec2& v) { return FieldValue(v); }
};

template <> struct FieldTraits<Vec3> {
    static std::string name() { return "Vec3"; }
    static bool read(Vec3& out, const nlohmann::json& j, LoadContext& ctx) {
        static const char* const names[] = {"x", "y", "z"};
        float v[3] = {out.x, out.y, out.z};
        if (!detail::readFloats(j, v, 3, names)) return detail::expected(ctx, "[x, y, z]", j);
        out = Vec3{v[0], v[1], v[2]};
        return true;
    }
    static std::optional<FieldValue> get(const Vec3& v) { return FieldValue(v); }
};

/// Rotations are written as Euler angles in degrees [x, y, z].
template <> struct FieldTraits<Quat> {
    static std::string name() { return "rotation"; }
    static bool read(Quat& out, const nlohmann::json& j, LoadContext& ctx) {
        Vec3 e = out.eulerAngles();
        if (!FieldTraits<Vec3>::read(e, j, ctx)) return false;
        out = Quat::euler(e);
        return true;
    }
};

template <> struct FieldTraits<Color> {
    static std::string name() { return "Color"; }
    static bool read(Color& out, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_string()) {
            // "#rrggbb" or "#rrggbbaa"
            const std::string s = j.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
                unsigned long v = 0;
                try {
                    v = std::stoul(s.substr(1), nullptr, 16);
                } catch (...) {
                    return ctx.fail("expected a colour \"#rrggbb\"");
                }
                if (s.size() == 7) v = (v << 8) | 0xff;
                out = Color{((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f,
                            (v & 0xff) / 255.0f};
                return true;
            }
            return ctx.fail("expected a colour \"#rrggbb\"");
        }
        if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            float v[4] = {0, 0, 0, 1};
            for (std::size_t i = 0; i < j.size(); ++i) {
                if (!j[i].is_number()) return detail::expected(ctx, "[r, g, b, a]", j);
                v[i] = j[i].get<float>();
            }
            out = Color{v[0], v[1], v[2], v[3]};
            return true;
        }
        return detail::expected(ctx, "[r, g, b, a] or \"#rrggbb\"", j);
    }
};

template <> struct FieldTraits<KeyCurve> {
    static std::string name() { return "KeyCurve"; }
    static bool read(KeyCurve& out, const nlohmann::json& j, LoadContext& ctx);
};

/// Enum names for scene data; fill with KESTREL_ENUM beside the enum's behaviour.
template <class E> struct EnumNames {
    static inline std::vector<std::pair<std::string, E>> values;
};

template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string name() { return "enum"; }
    static bool read(E& out, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_string()) {
            for (const auto& [n, v] : EnumNames<E>::values)
                if (n == j.get<std::string>()) {
                    out = v;
                    return true;
                }
            std::string options;
            for (const auto& [n, v] : EnumNames<E>::values) options += (options.empty() ? "" : ", ") + n;
            return ctx.fail("unknown value \"" + j.get<std::string>() + "\" (expected one of: " + options + ")");
        }
        if (j.is_number_integer()) {
            out = static_cast<E>(j.get<int>());
            return true;
        }
        return detail::expected(ctx, "an enum name", j);
    }
    static std::optional<FieldValue> get(const E& v) { return FieldValue(static_cast<int>(v)); }
};

/// A reference to an object, written as its path (see LoadContext::resolve); null for none.
template <> struct FieldTraits<SceneObject*> {
    static std::string name() { return "object reference"; }
    static bool read(SceneObject*& out, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) return detail::expected(ctx, "an object path", j);
        std::string path = j.get<std::string>();
        std::string where = ctx.where();
        SceneObject* root = ctx.refRoot();
        ctx.defer([&out, path, where, root](LoadContext& c) {
            SceneObject* o = c.resolve(path, root);
            if (!o) {
                c.failAt(where, "no object at path \"" + path + "\"");
                return;
            }
            out = o;
        });
        return true;
    }
    static void copy(SceneObject*& dst, SceneObject* const& src, const CloneMap& map) { dst = map.map(src); }
};

/// A reference to a behaviour of type T on the object at a path.
template <class T> struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
    static std::string name() { return "behaviour reference"; }
    static bool read(T*& out, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) return detail::expected(ctx, "an object path", j);
        std::string path = j.get<std::string>();
        std::string where = ctx.where();
        SceneObject* root = ctx.refRoot();
        ctx.defer([&out, path, where, root](LoadContext& c) {
            SceneObject* o = c.resolve(path, root);
            if (!o) {
                c.failAt(where, "no object at path \"" + path + "\"");
                return;
            }
            T* b = o->getBehaviour<T>();
            if (!b) {
                const TypeInfo* info = TypeRegistry::get().find(std::type_index(typeid(T)));
                c.failAt(where, "object \"" + path + "\" has no " + (info ? info->name : std::string("such behaviour")));
                return;
            }
            out = b;
        });
        return true;
    }
    static void copy(T*& dst, T* const& src, const CloneMap& map) {
        dst = src ? static_cast<T*>(map.map(static_cast<Behaviour*>(src))) : nullptr;
    }
};

/// An asset by path relative to the assets folder; null for none.
template <class T> struct FieldTraits<std::shared_ptr<const T>> {
    static std::string name() { return "asset path"; }
    static bool read(std::shared_ptr<const T>& out, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        if (!j.is_string()) return detail::expected(ctx, "an asset path", j);
        if (!ctx.assets()) return ctx.fail("no asset store to load \"" + j.get<std::string>() + "\"");
        std::string error;
        out = ctx.assets()->template load<T>(j.get<std::string>(), error);
        if (!out) return ctx.fail(error.empty() ? "cannot load \"" + j.get<std::string>() + "\"" : error);
        return true;
    }
};

template <class T> struct FieldTraits<std::vector<T>> {
    static std::string name() { return "list of " + FieldTraits<T>::name(); }
    static bool read(std::vector<T>& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array()) return detail::expected(ctx, "an array", j);
        // Sized first: deferred references hold the elements' addresses.
        out.clear();
        out.resize(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ctx.push(i);
            ok = FieldTraits<T>::read(out[i], j[i], ctx) && ok;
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
    static bool read(std::vector<bool>& out, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array()) return detail::expected(ctx, "an array", j);
        out.assign(j.size(), false);
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ctx.push(i);
            bool v = false;
            ok = FieldTraits<bool>::read(v, j[i], ctx) && ok;
            out[i] = v;
            ctx.pop();
        }
        return ok;
    }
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
        f.get = [member](const Owner& o) { return FieldTraits<M>::get(static_cast<const Concrete&>(o).*member); };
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
        if (!j.is_object()) return detail::expected(ctx, "an object", j);
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const MemberField<S>* field = nullptr;
            for (const auto& f : fields())
                if (f.name == it.key()) field = &f;
            ctx.push(it.key());
            if (!field)
                ok = ctx.fail("unknown field \"" + it.key() + "\"");
            else
                ok = field->read(out, *it, ctx) && ok;
            ctx.pop();
        }
        return ok;
    }
    static void copy(S& dst, const S& src, const CloneMap& map) {
        for (const auto& f : fields()) f.copy(dst, src, map);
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
        info_.operations.push_back(OperationInfo{std::move(name), [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); }});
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

template <class T, class Fn> bool registerBehaviour(const char* name, Fn&& declare, const char* sourceFile = "") {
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
#define KESTREL_BEHAVIOUR(Type, Name, ...)                                                                       \
    [[maybe_unused]] static const bool KESTREL_CONCAT(kestrelRegistered_, __LINE__) =                            \
        ::kestrel::registerBehaviour<Type>(Name, __VA_ARGS__, __FILE__)

/// Names the values of an enum for scene data: KESTREL_ENUM(Mode, {"Fast", Mode::Fast}, {"Slow", Mode::Slow});
#define KESTREL_ENUM(Type, ...)                                                                                  \
    [[maybe_unused]] static const bool KESTREL_CONCAT(kestrelEnum_, __LINE__) =                                  \
        (::kestrel::EnumNames<Type>::values = {__VA_ARGS__}, true)
