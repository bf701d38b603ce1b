#include "platform/data/KeyCurve.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace kestrel {

KeyCurve::KeyCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

void KeyCurve::addKey(CurveKey key) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    keys_.insert(at, key);
}

namespace {
// Cubic Hermite between the keys k0 and k1 (k1 the first key strictly after `time`).
float hermite(const CurveKey& k0, const CurveKey& k1, float time) {
    const float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k1.value;
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}
} // namespace

float KeyCurve::evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (!(time > keys_.front().time)) return keys_.front().value;   // NaN lands here too
    if (time >= keys_.back().time) return keys_.back().value;
    // First key strictly after `time`.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const CurveKey& k) { return t < k.time; });
    return hermite(*(next - 1), *next, time);
}

float KeyCurve::evaluate(float time, std::size_t& hint) const {
    if (keys_.empty()) return 0.0f;
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // Segment i spans keys i and i + 1; it holds `time` when key i is at or before it and key
    // i + 1 strictly after it, which makes key i + 1 the first key strictly after `time`.
    auto holds = [&](std::size_t i) { return i + 1 < keys_.size() && keys_[i].time <= time && time < keys_[i + 1].time; };
    if (!holds(hint)) {
        if (hint + 1 < keys_.size() && holds(hint + 1)) {
            ++hint;
        } else if (hint > 0 && holds(hint - 1)) {
            --hint;
        } else {
            auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                         [](float t, const CurveKey& k) { return t < k.time; });
            hint = static_cast<std::size_t>(next - keys_.begin()) - 1;
        }
    }
    return hermite(keys_[hint], keys_[hint + 1], time);
}

void KeyCurve::smoothTangents() {
    const std::size_t n = keys_.size();
    for (std::size_t i = 0; i < n; ++i) {
        float slope = 0.0f;
        if (i > 0 && i + 1 < n) {
            const float dt = keys_[i + 1].time - keys_[i - 1].time;
            if (dt > 0.0f) slope = (keys_[i + 1].value - keys_[i - 1].value) / dt;
        }
        keys_[i].inTangent = keys_[i].outTangent = slope;
    }
}

KeyCurve KeyCurve::linear(float t0, float v0, float t1, float v1) {
    const float slope = (t1 != t0) ? (v1 - v0) / (t1 - t0) : 0.0f;
    return KeyCurve({CurveKey{t0, v0, slope, slope}, CurveKey{t1, v1, slope, slope}});
}

static bool number(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    out = j.get<float>();
    return true;
}

std::string KeyCurve::fromJson(const nlohmann::json& j, KeyCurve& out) {
    const nlohmann::json* keys = &j;
    bool smooth = false;
    if (j.is_object()) {
        auto it = j.find("keys");
        if (it == j.end()) return "expected a curve object with \"keys\"";
        keys = &*it;
        if (auto s = j.find("smooth"); s != j.end()) {
            if (!s->is_boolean()) return "expected \"smooth\" to be true or false";
            smooth = s->get<bool>();
        }
    }
    if (!keys->is_array()) return "expected an array of curve keys";
    std::vector<CurveKey> result;
    result.reserve(keys->size());
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const auto& k = (*keys)[i];
        CurveKey key;
        bool ok = true;
        if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
            ok = number(k[0], key.time) && number(k[1], key.value);
            if (ok && k.size() == 4) ok = number(k[2], key.inTangent) && number(k[3], key.outTangent);
        } else if (k.is_object()) {
            ok = k.contains("time") && k.contains("value") && number(k["time"], key.time) &&
                 number(k["value"], key.value);
            if (ok && k.contains("inTangent")) ok = number(k["inTangent"], key.inTangent);
            if (ok && k.contains("outTangent")) ok = number(k["outTangent"], key.outTangent);
        } else {
            ok = false;
        }
        if (!ok || !std::isfinite(key.time) || !std::isfinite(key.value))
            return "key " + std::to_string(i) + ": expected [time, value] or [time, value, inTangent, outTangent]";
        result.push_back(key);
    }
    out = KeyCurve(std::move(result));
    if (smooth) out.smoothTangents();
    return {};
}

} // namespace kestrel
