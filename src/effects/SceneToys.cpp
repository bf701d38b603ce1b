/*
 * Moves or turns objects by a per-second rate multiplied by the frame's delta time, which keeps
 * the speed independent of the frame rate. The keyboard behaviours work out one step per frame and
 * apply it with a sign chosen by the held key. They keep no state between frames, so motion stops
 * in the frame the key is released.
 */
#include "effects/SceneToys.h"

#include "platform/input/Input.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"

namespace kestrel {

void LocalRotate::onFrame() {
    // At 90 degrees per second, a frame of 0.02 s turns the object by 1.8 degrees.
    transform().rotate(_axisOfRotation, _degreesPerSecond * context().clock.deltaTime(), Space::Self);
}

namespace {
// A missing input device reads as no key held.
bool held(const Behaviour& b, Key key) {
    const Input& input = b.context().input;
    return input.key(key);
}
} // namespace

void MoveAlongSide::onFrame() {
    // The default speed of 0 makes every step zero, so keys have no effect until a speed is set.
    const float step = _speed * context().clock.deltaTime();
    if (held(*this, Key::Right))
        transform().translate({step, 0, 0});
    else if (held(*this, Key::Left))
        transform().translate({-step, 0, 0});
    if (held(*this, Key::Up))
        transform().translate({0, step, 0});
    else if (held(*this, Key::Down))
        transform().translate({0, -step, 0});
}

void RotatePlaneOnPress::onFrame() {
    const float step = _degreesPerSecond * context().clock.deltaTime();
    if (held(*this, Key::J))
        transform().rotate(Vec3::right(), step);
    else if (held(*this, Key::L))
        transform().rotate(Vec3::right(), -step);
    // Tested apart from J/L, so one frame can apply both turns, this one second. Within each pair
    // the first key tested wins.
    if (held(*this, Key::I))
        transform().rotate(Vec3::forward(), step);
    else if (held(*this, Key::K))
        transform().rotate(Vec3::forward(), -step);
}

KESTREL_BEHAVIOUR(MoveAlongSide, "MoveAlongSide", [](auto& t) { t.field("_speed", &MoveAlongSide::_speed); });
KESTREL_BEHAVIOUR(RotatePlaneOnPress, "RotatePlaneOnPress",
                  [](auto& t) { t.field("_degreesPerSecond", &RotatePlaneOnPress::_degreesPerSecond); });
KESTREL_BEHAVIOUR(LocalRotate, "LocalRotate", [](auto& t) {
    t.field("_axisOfRotation", &LocalRotate::_axisOfRotation);
    t.field("_degreesPerSecond", &LocalRotate::_degreesPerSecond);
});

} // namespace kestrel
