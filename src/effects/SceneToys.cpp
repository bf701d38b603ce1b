#include "effects/SceneToys.h"

#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"

namespace kestrel {

void LocalRotate::onFrame() {
    transform().rotate(_axisOfRotation, _degreesPerSecond * context().clock->deltaTime(), Space::Self);
}

KESTREL_BEHAVIOUR(LocalRotate, "LocalRotate", [](auto& t) {
    t.field("_axisOfRotation", &LocalRotate::_axisOfRotation);
    t.field("_degreesPerSecond", &LocalRotate::_degreesPerSecond);
});
KESTREL_BEHAVIOUR(bar, "bar", [](auto&) {});
KESTREL_BEHAVIOUR(fbcheck, "fbcheck", [](auto&) {});

} // namespace kestrel
