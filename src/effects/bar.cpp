/*
 * Registers the type under its scene name, with no fields.
 */
#include "effects/bar.h"

#include "platform/scene/Reflect.h"

namespace kestrel {

KESTREL_BEHAVIOUR(bar, "bar", [](auto&) {});

} // namespace kestrel
