// A keyframed float-to-float curve: keys of time, value and in/out tangents evaluated as cubic Hermite
// segments, constant beyond the first and last keys. An empty curve evaluates to 0.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kestrel {

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    /// Slopes (value per unit of time) arriving at and leaving the key; infinite means a step.
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class KeyCurve {
public:
    KeyCurve() = default;
    /// Keys are sorted by time.
    explicit KeyCurve(std::vector<CurveKey> keys);

    float evaluate(float time) const;
    /// The same value, found from the segment that `hint` names (kept between calls by the caller):
    /// callers that sweep a curve slowly, such as a wing's sections, skip the search.
    float evaluate(float time, std::size_t& hint) const;
    float operator()(float time) const { return evaluate(time); }

    const std::vector<CurveKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }
    void addKey(CurveKey key);
    /// Sets every tangent from its neighbours (a smooth curve through the keys, flat at the ends).
    void smoothTangents();

    /// A straight line from (t0, v0) to (t1, v1).
    static KeyCurve linear(float t0, float v0, float t1, float v1);
    static KeyCurve constant(float value) { return KeyCurve({CurveKey{0.0f, value, 0.0f, 0.0f}}); }

    /// Reads {"keys": [[t, v, in, out], ...], "smooth": bool} (or a bare array of keys; two-number keys
    /// have flat tangents, objects {time, value, inTangent, outTangent} work too). Empty string = ok.
    static std::string fromJson(const nlohmann::json& j, KeyCurve& out);

private:
    std::vector<CurveKey> keys_;
};

} // namespace kestrel
