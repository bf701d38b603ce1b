/*
 * Registers the three coefficient curves as named fields of the aerofoil, and the mirror marker
 * without any.
 */
#include "flight/Aerofoil.h"

#include "platform/scene/Reflect.h"

namespace kestrel {

KESTREL_BEHAVIOUR(Aerofoil, "Aerofoil", [](auto& t) {
    t.field("CL", &Aerofoil::CL);
    t.field("CD", &Aerofoil::CD);
    t.field("CM", &Aerofoil::CM);
});

KESTREL_BEHAVIOUR(MirrorWing, "MirrorWing", [](auto&) {});

} // namespace kestrel
