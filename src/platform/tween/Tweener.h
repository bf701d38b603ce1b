// Timed moves, rotations, scales and scale punches of a scene object, run by the host engine on game
// time (a time scale of 0 holds them). Game code issues them with the static calls below:
//
//     Tweener::moveTo(camera, view->transform().position(), {.time = 0.01f, .ease = Ease::InOutQuad});
//     Tweener::moveTo(strip, {.x = -15.0f, .time = 0.5f});   // y and z unchanged
//     Tweener::moveFrom(button, {.x = 10.0f, .time = 0.8f, .delay = 0.6f, .ease = Ease::OutCirc, .local =
//     true}); Tweener::punchScale(button, {.x = 0.7f, .time = 0.2f, .local = true, .onComplete = "btnfun"});
//
// Rules:
// - Each tween names its target per axis; axes not named keep the value they have when the tween starts.
// - "To" tweens ease from the value at the end of the delay to the target. "From" tweens set the named
//   axes to the given value at once (when issued) and ease back to the value the object had then.
// - Rotations are Euler angles in degrees, each axis turned the shortest way round (a target of 900
//   ends at 180). Scales are always the local scale; `local` chooses the space of moves and rotations.
// - A punch pushes the local scale out by the amount and swings it back to where it was, ending exactly
//   there; the easing does not apply to punches.
// - When a tween's delay ends and a tween of the same kind (move, rotate, scale or punch) is running
//   on the same object: with identical arguments the new one is dropped (so the same tween issued
//   every frame plays once); with other arguments the running one is stopped and the new one replaces it.
// - On completion the named operation is called, through the reflection registry, on every behaviour
//   of the callback object (the tweened object unless another is named) whose type has it.
// - A tween ends with its object; a callback whose object has gone is skipped.
#pragma once

#include <optional>
#include <string>

#include "math/Vec3.h"
#include "platform/tween/Easing.h"

namespace kestrel {

class SceneObject;

struct TweenArgs {
    /// Target (or, for "from" tweens, starting value; for punches, amount) per axis. Metres for moves,
    /// degrees for rotations, factors for scales. Axes left empty keep their value.
    std::optional<float> x{}, y{}, z{};
    /// Duration in seconds of game time.
    float time = 1.0f;
    /// Seconds of game time before the tween starts.
    float delay = 0.0f;
    Ease ease = Ease::OutExpo;
    /// Moves and rotations relative to the parent instead of the world.
    bool local = false;
    /// Operation called when the tween completes; empty for none.
    std::string onComplete{};
    /// Object whose behaviours receive `onComplete`; null for the tweened object.
    SceneObject* onCompleteTarget = nullptr;

    /// The same arguments with all three axes named.
    TweenArgs withAll(Vec3 v) const {
        TweenArgs a = *this;
        a.x = v.x;
        a.y = v.y;
        a.z = v.z;
        return a;
    }
    bool operator==(const TweenArgs&) const = default;
};

enum class TweenKind { Move, Rotate, Scale, PunchScale };

class Tweener {
  public:
    static void moveTo(SceneObject& object, const TweenArgs& args);
    static void moveTo(SceneObject& object, Vec3 position, const TweenArgs& args);
    static void moveFrom(SceneObject& object, const TweenArgs& args);
    static void moveFrom(SceneObject& object, Vec3 position, const TweenArgs& args);
    static void rotateTo(SceneObject& object, const TweenArgs& args);
    static void rotateTo(SceneObject& object, Vec3 eulerDegrees, const TweenArgs& args);
    static void rotateFrom(SceneObject& object, const TweenArgs& args);
    static void rotateFrom(SceneObject& object, Vec3 eulerDegrees, const TweenArgs& args);
    static void scaleTo(SceneObject& object, const TweenArgs& args);
    static void scaleTo(SceneObject& object, Vec3 scale, const TweenArgs& args);
    static void scaleFrom(SceneObject& object, const TweenArgs& args);
    static void scaleFrom(SceneObject& object, Vec3 scale, const TweenArgs& args);
    static void punchScale(SceneObject& object, const TweenArgs& args);
    static void punchScale(SceneObject& object, Vec3 amount, const TweenArgs& args);

    /// Stops every tween of the object, waiting or running, where it is; no callbacks run.
    static void stop(SceneObject& object);
    /// Tweens of the object that are waiting for their delay or running.
    static int count(const SceneObject& object);
};

} // namespace kestrel
