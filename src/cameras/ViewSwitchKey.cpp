/*
 * Moves the "MainCamera" tag on by one entry when Tab is pressed, wrapping at the end of the list.
 * The current entry is found from the tags each time, so no index is stored.
 */
#include "cameras/ViewSwitchKey.h"

#include "platform/input/Input.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

void ViewSwitchKey::onFrame() {
    const Input& input = context().input;
    if (!input.keyDown(Key::Tab) || views.empty()) return;
    // Starts at the last entry so that, when none carries the tag, the step below wraps to entry
    // 0.
    size_t current = views.size() - 1;
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i] && views[i]->compareTag("MainCamera")) current = i;
    // Cleared on the whole list first, so at most one listed object ends up with the tag.
    for (SceneObject* v : views)
        if (v) v->setTag("Untagged");
    if (SceneObject* next = views[(current + 1) % views.size()]) next->setTag("MainCamera");
}

KESTREL_BEHAVIOUR(ViewSwitchKey, "ViewSwitchKey", [](auto& t) { t.field("views", &ViewSwitchKey::views); });

} // namespace kestrel
