// The JSON side of the reflection registry: how the field types of Reflect.h read their values, and
// the few JSON questions its templates ask.
#include "platform/scene/Reflect.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace kestrel {

namespace detail {
std::string jsonKind(const nlohmann::json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    // The library's is_number() is also true for integers, so this test has to come first: 3 gives
    // "an integer", 3.5 "a number".
    if (j.is_number_integer() || j.is_number_unsigned()) return "an integer";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    return "an object";
}
bool expected(LoadContext& ctx, const char* what, const nlohmann::json& j) {
    return ctx.fail(std::string("expected ") + what + ", got " + jsonKind(j));
}
// Fills `out` from an array of exactly n numbers or from an object keyed by `names`. It reports
// nothing itself; false leaves the message to the caller. `out` may be partly written by then, so
// callers pass a scratch array and assign the real field only on success.
static bool readFloats(const nlohmann::json& j, float* out, std::size_t n, const char* const* names) {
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
            // With `out` preloaded as {1, 2, 3}, the object {"y": 5} gives {1, 5, 3}.
            if (it == j.end()) continue; // axes not named keep their value
            if (!it->is_number()) return false;
            out[i] = it->get<float>();
        }
        // The loop above looks only for known names, so a second pass over the keys is needed to
        // refuse a misspelt one: {"x": 1, "w": 2} fails for a Vec3.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (std::size_t i = 0; i < n; ++i)
                known = known || it.key() == names[i];
            if (!known) return false;
        }
        return true;
    }
    return false;
}
bool jsonIsNull(const nlohmann::json& j) {
    return j.is_null();
}
bool jsonIsArray(const nlohmann::json& j) {
    return j.is_array();
}
bool jsonIsObject(const nlohmann::json& j) {
    return j.is_object();
}
std::size_t jsonSize(const nlohmann::json& j) {
    return j.size();
}
const nlohmann::json& jsonAt(const nlohmann::json& j, std::size_t i) {
    return j[i];
}
// The pointer leads into `j` itself, so it must not outlive that JSON value.
const std::string* jsonString(const nlohmann::json& j) {
    return j.is_string() ? j.get_ptr<const std::string*>() : nullptr;
}
bool jsonInteger(const nlohmann::json& j, int& out) {
    if (!j.is_number_integer()) return false;
    out = j.get<int>();
    return true;
}
// `visit` runs before this returns, so a caller's lambda can capture its locals by reference.
void jsonForEachMember(
    const nlohmann::json& j,
    const std::function<void(const std::string& key, const nlohmann::json& value)>& visit) {
    for (auto it = j.begin(); it != j.end(); ++it)
        visit(it.key(), *it);
}
} // namespace detail

bool FieldTraits<bool>::read(bool& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_boolean()) return detail::expected(ctx, "true or false", j);
    out = j.get<bool>();
    return true;
}

// Takes integers and also floats with a whole value: 3.0 reads as 3, while 3.5 is refused. `out`
// is written only on success.
bool FieldTraits<int>::read(int& out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        // Reading into 64 bits first lets the range be tested before narrowing, so 3000000000 is
        // reported instead of being cut down to an int.
        const auto v = j.get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) return ctx.fail("integer out of range");
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // Converting a double outside int's range is undefined, so the bound comes before the
        // cast. It is a little tighter than the integer branch: 2100000000 is accepted,
        // 2100000000.0 is not.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2e9) {
            out = static_cast<int>(d);
            return true;
        }
    }
    return detail::expected(ctx, "an integer", j);
}

bool FieldTraits<float>::read(float& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) return detail::expected(ctx, "a number", j);
    const double d = j.get<double>();
    if (!std::isfinite(d)) return ctx.fail("expected a finite number");
    out = static_cast<float>(d);
    return true;
}

bool FieldTraits<double>::read(double& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) return detail::expected(ctx, "a number", j);
    const double d = j.get<double>();
    if (!std::isfinite(d)) return ctx.fail("expected a finite number");
    out = d;
    return true;
}

bool FieldTraits<std::string>::read(std::string& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) return detail::expected(ctx, "a string", j);
    out = j.get<std::string>();
    return true;
}

bool FieldTraits<Vec2>::read(Vec2& out, const nlohmann::json& j, LoadContext& ctx) {
    static const char* const names[] = {"x", "y"};
    // Starts from the field's present value, which is what lets the object form name just one
    // axis.
    float v[2] = {out.x, out.y};
    if (!detail::readFloats(j, v, 2, names)) return detail::expected(ctx, "[x, y]", j);
    out = Vec2{v[0], v[1]};
    return true;
}

bool FieldTraits<Vec3>::read(Vec3& out, const nlohmann::json& j, LoadContext& ctx) {
    static const char* const names[] = {"x", "y", "z"};
    float v[3] = {out.x, out.y, out.z};
    if (!detail::readFloats(j, v, 3, names)) return detail::expected(ctx, "[x, y, z]", j);
    out = Vec3{v[0], v[1], v[2]};
    return true;
}

bool FieldTraits<Quat>::read(Quat& out, const nlohmann::json& j, LoadContext& ctx) {
    // Goes through Euler angles so that {"y": 90} replaces one angle and keeps the other two as
    // the current rotation gives them.
    Vec3 e = out.eulerAngles();
    if (!FieldTraits<Vec3>::read(e, j, ctx)) return false;
    out = Quat::euler(e);
    return true;
}

bool FieldTraits<Color>::read(Color& out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        const std::string s = j.get<std::string>();
        // The lengths count the '#': 7 is six digits, 9 is eight.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            unsigned long v = 0;
            // std::stoul throws when it finds no digits to convert; the catch turns that into a
            // load error at this field.
            try {
                v = std::stoul(s.substr(1), nullptr, 16);
            } catch (...) {
                return ctx.fail("expected a colour \"#rrggbb\"");
            }
            // Six digits carry no alpha, so they move up a byte and get ff below: "#ff8000"
            // becomes 0xff8000ff. The same four shifts then serve both lengths, here giving about
            // (1, 0.502, 0, 1).
            if (s.size() == 7) v = (v << 8) | 0xff;
            out = Color{((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f,
                        (v & 0xff) / 255.0f};
            return true;
        }
        return ctx.fail("expected a colour \"#rrggbb\"");
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so [1, 0, 0] is opaque red. The colour's previous value plays no
        // part.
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

// Checks the JSON now but looks the object up later, since the path may name an object not created
// yet. True therefore means only that the value has the right form; a path that leads nowhere is
// reported when the deferred work runs.
bool detail::readObjectReference(const nlohmann::json& j, LoadContext& ctx, bool& isNull,
                                 const ReferenceFound& found) {
    isNull = j.is_null();
    if (isNull) return true;
    if (!j.is_string()) return detail::expected(ctx, "an object path", j);
    std::string path = j.get<std::string>();
    // Position and root are taken now because the context's path and reference root can have
    // changed by the time the lambda runs. That is also why the error goes through failAt, with
    // the saved position, and not fail.
    std::string where = ctx.where();
    SceneObject* root = ctx.refRoot();
    ctx.defer([found, path, where, root](LoadContext& c) {
        SceneObject* o = c.resolve(path, root);
        if (!o) {
            c.failAt(where, "no object at path \"" + path + "\"");
            return;
        }
        found(c, *o, where, path);
    });
    return true;
}

bool FieldTraits<SceneObject*>::read(SceneObject*& out, const nlohmann::json& j, LoadContext& ctx) {
    bool isNull = false;
    // The callback keeps a reference to `out`, so the field must stay at its address until the
    // deferred work has run. Until then it holds its old value.
    const bool ok = detail::readObjectReference(
        j, ctx, isNull,
        [&out](LoadContext&, SceneObject& o, const std::string&, const std::string&) { out = &o; });
    if (isNull) out = nullptr;
    return ok;
}

bool FieldTraits<std::vector<bool>>::read(std::vector<bool>& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) return detail::expected(ctx, "an array", j);
    out.assign(j.size(), false);
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
        ctx.push(i);
        bool v = false;
        // The read stands left of && so that it still runs after an earlier failure: [1, true, 2]
        // reports elements 0 and 2, not just the first. Failed elements end up false.
        ok = FieldTraits<bool>::read(v, j[i], ctx) && ok;
        out[i] = v;
        ctx.pop();
    }
    return ok;
}

} // namespace kestrel
