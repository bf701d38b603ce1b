#include "platform/tween/TweenSystem.h"

namespace kestrel {

void TweenSystem::advance(float) {}

} // namespace kestrel
