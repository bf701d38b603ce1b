// The host engine's side of the Tweener: holds every tween issued, starts each when its delay has
// passed (applying the duplicate and replace rules), writes the eased values and runs completion
// callbacks. Times are read from the game clock, so a tween issued in a frame starts counting then.
#pragma once

#include <cstdint>
#include <vector>

#include "math/Vec3.h"
#include "platform/tween/Tweener.h"

namespace kestrel {

class Clock;

class TweenSystem {
  public:
    explicit TweenSystem(const Clock& clock) : clock_(clock) {}
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    /// Issues a tween; "from" tweens set their starting value at once.
    void add(SceneObject& object, TweenKind kind, bool from, const TweenArgs& args);

    /// Starts, advances and completes tweens at the clock's current game time (once per frame).
    void advance();

    /// Stops the object's tweens where they are (no callbacks).
    void stop(const SceneObject& object);
    /// The object is going away: its tweens end and callbacks aimed at it are skipped.
    void forget(const SceneObject& object);

    int count(const SceneObject& object) const;
    /// Tweens that have started and not yet completed, on any object.
    int runningCount() const;
    int totalCount() const { return static_cast<int>(tweens_.size() + incoming_.size()); }

  private:
    struct Tween {
        SceneObject* object = nullptr;
        TweenKind kind = TweenKind::Move;
        bool from = false;
        TweenArgs args;
        /// "From" tweens: the value of the named axes when issued, which they return to.
        Vec3 original;
        double issuedAt = 0.0;
        bool started = false;
        bool dead = false;
        bool callbackGone = false;
        Vec3 startValue;
        Vec3 endValue;
    };

    double now() const;
    bool begin(Tween& t);
    void apply(Tween& t, float fraction);
    void complete(Tween& t);
    static bool sameArguments(const Tween& a, const Tween& b);

    const Clock& clock_;
    std::vector<Tween> tweens_;
    /// Issued while advancing (by callbacks); joins tweens_ after the pass.
    std::vector<Tween> incoming_;
    bool advancing_ = false;
};

} // namespace kestrel
