/*
 * Holds what a wing needs to add an engine's slipstream to some of its sections, and registers
 * those settings by name.
 */
#include "flight/PropWash.h"

#include "flight/Engine.h"
#include "flight/Wing.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

Vec3 PropWash::GetPropWash() const {
    return PropWashSource ? PropWashSource->Thrust : Vec3::zero();
}

void PropWash::ClampEditorValues() {
    if (const Wing* wing = object().getBehaviour<Wing>()) {
        // A negative count would wrap to a huge std::size_t, so it becomes 0.
        const std::size_t n = wing->SectionCount > 0 ? static_cast<std::size_t>(wing->SectionCount) : 0;
        // A changed count clears every flag; a matching one keeps them.
        if (AffectedSections.size() != n) AffectedSections.assign(n, false);
    }
}

KESTREL_BEHAVIOUR(PropWash, "PropWash", [](auto& t) {
    t.template base<AircraftAttachment>();
    t.field("AffectedSections", &PropWash::AffectedSections);
    t.field("PropWashSource", &PropWash::PropWashSource);
    t.field("PropWashStrength", &PropWash::PropWashStrength);
    t.op("ClampEditorValues", &PropWash::ClampEditorValues);
});

} // namespace kestrel
