/*
 * The shared onStart reports missing references once, and each onFrame then passes the pair to its
 * Align operation. A missing reference does not switch the behaviour off: frames are skipped
 * silently until both pointers are set.
 */
#include "effects/AlwaysAlign.h"

#include "effects/Align.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

// Both aligners report with the same texts.
void AlwaysAlignBase::onStart() {
    // The two checks are independent, so an object lacking both references logs both lines.
    if (!_srcObject) log::error("AlwaysAlignUsingPosition::Start(): invalid source object");
    if (!_dstObject) log::error("AlwaysAlignUsingPosition::Start(): invalid destination object");
}

void AlwaysAlignDirection::onFrame() {
    if (_srcObject && _dstObject) Align::AlignDirection(_dstObject, _srcObject);
}

void AlwaysAlignUsingPosition::onFrame() {
    if (_srcObject && _dstObject) Align::AlignUsingPosition(_dstObject, _srcObject);
}

// Both fields live in the base class but are registered separately for each concrete type.
KESTREL_BEHAVIOUR(AlwaysAlignDirection, "AlwaysAlignDirection", [](auto& t) {
    t.field("_srcObject", &AlwaysAlignDirection::_srcObject);
    t.field("_dstObject", &AlwaysAlignDirection::_dstObject);
});
KESTREL_BEHAVIOUR(AlwaysAlignUsingPosition, "AlwaysAlignUsingPosition", [](auto& t) {
    t.field("_srcObject", &AlwaysAlignUsingPosition::_srcObject);
    t.field("_dstObject", &AlwaysAlignUsingPosition::_dstObject);
});

} // namespace kestrel
