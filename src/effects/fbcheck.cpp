/*
 * Registers the type under its scene name, with no fields.
 */
#include "effects/fbcheck.h"

#include "platform/scene/Reflect.h"

namespace kestrel {

KESTREL_BEHAVIOUR(fbcheck, "fbcheck", [](auto&) {});

} // namespace kestrel
