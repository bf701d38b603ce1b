/*
 * Keeps a curve's keys sorted by time and derives one segment from each neighbouring pair. Every
 * change of keys here ends in keysChanged, which rebuilds the segments and takes a new revision.
 * Curves read from JSON go through the same constructor, so their keys may come in any order.
 */
#include "platform/data/KeyCurve.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <nlohmann/json.hpp>

namespace kestrel {

namespace {
// Every change of keys anywhere takes a fresh number, so equal revisions mean equal keys.
std::atomic<std::uint64_t> lastRevision{0};
} // namespace

// The stable sort keeps keys of equal time in the order given, which decides the value after a
// jump. Times must not be NaN, which would break the ordering.
KeyCurve::KeyCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    keysChanged();
}

void KeyCurve::addKey(CurveKey key) {
    // Inserts after keys of equal time, as the stable sort would: with times 0, 1, 1, 2, a new key
    // at 1 goes to index 3.
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    keys_.insert(at, key);
    keysChanged();
}

void KeyCurve::keysChanged() {
    revision_ = ++lastRevision;
    segments_.clear();
    // Also keeps the size() - 1 below from wrapping round when there are no keys.
    if (keys_.size() < 2) return;
    segments_.reserve(keys_.size() - 1);
    for (std::size_t i = 0; i + 1 < keys_.size(); ++i) {
        const CurveKey& k0 = keys_[i];
        const CurveKey& k1 = keys_[i + 1];
        Segment g;
        g.t0 = k0.time;
        g.t1 = k1.time;
        g.length = k1.time - k0.time;
        g.v0 = k0.value;
        g.m0 = k0.outTangent;
        g.v1 = k1.value;
        g.m1 = k1.inTangent;
        // Two keys at one time make a segment of no length, which takes the later value: (1, 5)
        // then (1, 8) gives a constant 8. The negated test catches a NaN length too.
        if (!(g.length > 0.0f)) {
            g.constant = true;
            g.v0 = k1.value;
        } else if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) {
            g.constant = true; // a step: holds the left key's value
        }
        segments_.push_back(g);
    }
}

// Gives the index of the last key at or before `time`: with keys at 0, 1, 2 and time 1.5,
// upper_bound finds index 2 and the result is 1. The time must not lie before the first key, or
// the subtraction wraps; from the last key on, the result is one past the last segment.
std::size_t KeyCurve::search(float time) const {
    // The first key strictly after `time` ends the segment that holds it.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const CurveKey& k) { return t < k.time; });
    return static_cast<std::size_t>(next - keys_.begin()) - 1;
}

bool KeyCurve::sameTimes(const KeyCurve& other) const {
    // Only a shortcut: different revisions can still have equal times, so those are compared one
    // by one, and a different key count gives false.
    if (revision_ == other.revision_) return true;
    return std::equal(keys_.begin(), keys_.end(), other.keys_.begin(), other.keys_.end(),
                      [](const CurveKey& a, const CurveKey& b) { return a.time == b.time; });
}

// Gives each inner key the slope between its two neighbours and the end keys a flat 0, replacing
// any tangents they had. For (0, 0), (1, 3), (2, 4) the middle key gets (4 - 0) / (2 - 0) = 2.
// Neighbours at the same time also give 0.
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
    keysChanged();
}

KeyCurve KeyCurve::linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so they get slope 0. Swapped end points give the same
    // slope, and the constructor puts them in order.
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
        // An array of three numbers matches no branch and is refused.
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
        // Only time and value must be finite; a tangent that is not becomes a step in keysChanged.
        if (!ok || !std::isfinite(key.time) || !std::isfinite(key.value))
            return "key " + std::to_string(i) +
                   ": expected [time, value] or [time, value, inTangent, outTangent]";
        result.push_back(key);
    }
    // Assigned only once every key has passed, so a failure leaves `out` as it was. Smoothing
    // comes after because it needs the sorted keys, and it overrides tangents given in the data.
    out = KeyCurve(std::move(result));
    if (smooth) out.smoothTangents();
    return {};
}

} // namespace kestrel
