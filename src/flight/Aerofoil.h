// Section coefficient curves shared by wings, each indexed by angle of attack in degrees
// (-180..180): lift, drag, and pitching moment about the lift line (positive nose-up).
// MirrorWing marks the mirrored half of a wing pair in scene data; nothing reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/data/KeyCurve.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Aerofoil : public Behaviour {
  public:
    KeyCurve CL;
    KeyCurve CD;
    KeyCurve CM;

    /// Where a caller's angle last fell on each curve; a wing keeps one.
    struct Hints {
        std::size_t cl = 0, cd = 0, cm = 0;
    };
    struct Coefficients {
        float cl = 0.0f, cd = 0.0f, cm = 0.0f;
    };
    /// Whether the three curves have keys at the same times, as section data usually does; then one
    /// search and one set of Hermite weights serve all three. Worked out again only when a curve's
    /// keys have changed.
    bool sharesKeyTimes() const {
        if (CL.revision() != seen_[0] || CD.revision() != seen_[1] || CM.revision() != seen_[2]) {
            seen_[0] = CL.revision();
            seen_[1] = CD.revision();
            seen_[2] = CM.revision();
            shared_ = CL.sameTimes(CD) && CL.sameTimes(CM);
        }
        return shared_;
    }
    /// CL, CD and CM at alphaDeg degrees: exactly each curve's own value. `shared` is what
    /// sharesKeyTimes() says (a caller evaluating many angles asks once).
    Coefficients evaluate(float alphaDeg, Hints& hints, bool shared) const {
        if (shared) {
            const CurveSample at = CL.sample(alphaDeg, hints.cl);
            if (at.place == CurveSample::Place::Within)
                return {CL.valueWithin(at), CD.valueWithin(at), CM.valueWithin(at)};
            return {CL.valueAt(at), CD.valueAt(at), CM.valueAt(at)};
        }
        return {CL.evaluate(alphaDeg, hints.cl), CD.evaluate(alphaDeg, hints.cd),
                CM.evaluate(alphaDeg, hints.cm)};
    }
    Coefficients evaluate(float alphaDeg, Hints& hints) const {
        return evaluate(alphaDeg, hints, sharesKeyTimes());
    }

  private:
    // The curves' revisions when shared_ was worked out.
    mutable std::uint64_t seen_[3] = {~0ull, ~0ull, ~0ull};
    mutable bool shared_ = false;
};

class MirrorWing : public Behaviour {};

} // namespace kestrel
