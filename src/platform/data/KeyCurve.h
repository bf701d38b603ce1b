// A keyframed float-to-float curve: keys of time, value and in/out tangents evaluated as cubic Hermite
// segments, constant beyond the first and last keys. An empty curve evaluates to 0.
//
// The segments are tabled whenever the keys change, so an evaluation is a search (from a caller's
// hint, for callers that sweep a curve slowly) and the Hermite sum, with nothing checked again per
// call. Evaluation is split in two, where the time falls (a CurveSample) and the value there, so
// that curves with the same key times, such as an aerofoil's lift, drag and moment, share one
// search and one set of Hermite weights and still give exactly their own values.
#pragma once

#include <cstddef>
#include <cstdint>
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

/// Where a time falls on a curve, with the Hermite weights of that place. Good for any curve with
/// the same key times as the one that made it.
struct CurveSample {
    enum class Place : std::uint8_t { First, Within, Last };
    Place place = Place::First;
    std::size_t segment = 0; ///< from key `segment` to the next, when Within
    /// The basis h00, h10, h01, h11 at the time; h10 and h11 already multiplied by the segment's
    /// length, as the tangents are per unit of time.
    float h00 = 0.0f, h10 = 0.0f, h01 = 0.0f, h11 = 0.0f;
};

class KeyCurve {
  public:
    KeyCurve() = default;
    /// Keys are sorted by time.
    explicit KeyCurve(std::vector<CurveKey> keys);

    float evaluate(float time) const { return valueAt(sample(time)); }
    /// The same value, found from the segment that `hint` names (kept between calls by the caller):
    /// callers that sweep a curve slowly, such as a wing's sections, skip the search.
    float evaluate(float time, std::size_t& hint) const { return valueAt(sample(time, hint)); }
    float operator()(float time) const { return evaluate(time); }

    /// Where `time` falls; NaN falls before the first key.
    CurveSample sample(float time) const;
    CurveSample sample(float time, std::size_t& hint) const;
    /// The value at a sample of this curve or of one with the same key times.
    float valueAt(const CurveSample& at) const;
    /// valueAt for a sample known to fall within a segment.
    float valueWithin(const CurveSample& at) const;
    /// Whether both curves have keys at the same times, so that a sample of one serves the other.
    bool sameTimes(const KeyCurve& other) const;
    /// Changes whenever the keys change; copies of a curve share it.
    std::uint64_t revision() const { return revision_; }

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
    /// The segment from one key to the next, with what the Hermite sum needs side by side.
    struct Segment {
        float t0 = 0.0f, t1 = 0.0f;
        float length = 0.0f; ///< t1 - t0
        float v0 = 0.0f, m0 = 0.0f, v1 = 0.0f, m1 = 0.0f;
        /// A step (a tangent that is not finite) holds v0; so does an empty segment (two keys at
        /// one time), which no time ever falls in.
        bool constant = false;
    };
    void keysChanged();
    CurveSample within(std::size_t segment, float time) const;
    std::size_t search(float time) const;

    std::vector<CurveKey> keys_;
    std::vector<Segment> segments_; ///< one per pair of neighbouring keys
    std::uint64_t revision_ = 0;
};

inline CurveSample KeyCurve::within(std::size_t i, float time) const {
    const Segment& g = segments_[i];
    CurveSample c;
    c.place = CurveSample::Place::Within;
    c.segment = i;
    const float dt = g.length;
    const float s = (time - g.t0) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    c.h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    c.h10 = (s3 - 2.0f * s2 + s) * dt;
    c.h01 = -2.0f * s3 + 3.0f * s2;
    c.h11 = (s3 - s2) * dt;
    return c;
}

inline CurveSample KeyCurve::sample(float time) const {
    CurveSample c;
    if (keys_.empty() || !(time > keys_.front().time)) return c; // NaN lands here too
    if (time >= keys_.back().time) {
        c.place = CurveSample::Place::Last;
        return c;
    }
    return within(search(time), time);
}

inline CurveSample KeyCurve::sample(float time, std::size_t& hint) const {
    CurveSample c;
    if (keys_.empty() || !(time > keys_.front().time)) return c;
    if (time >= keys_.back().time) {
        c.place = CurveSample::Place::Last;
        return c;
    }
    // Segment i holds `time` when key i is at or before it and key i + 1 strictly after it, which
    // makes key i + 1 the first key strictly after `time`: the segment the search finds.
    const std::size_t n = segments_.size();
    auto holds = [&](std::size_t i) { return i < n && segments_[i].t0 <= time && time < segments_[i].t1; };
    if (!holds(hint)) {
        if (holds(hint + 1))
            ++hint;
        else if (hint > 0 && holds(hint - 1))
            --hint;
        else
            hint = search(time);
    }
    return within(hint, time);
}

inline float KeyCurve::valueAt(const CurveSample& at) const {
    if (keys_.empty()) return 0.0f;
    switch (at.place) {
    case CurveSample::Place::First:
        return keys_.front().value;
    case CurveSample::Place::Last:
        return keys_.back().value;
    case CurveSample::Place::Within:
        break;
    }
    return valueWithin(at);
}

inline float KeyCurve::valueWithin(const CurveSample& at) const {
    const Segment& g = segments_[at.segment];
    if (g.constant) return g.v0;
    return at.h00 * g.v0 + at.h10 * g.m0 + at.h01 * g.v1 + at.h11 * g.m1;
}

} // namespace kestrel
