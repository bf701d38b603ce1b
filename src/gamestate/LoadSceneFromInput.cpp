/*
 * Polls a fixed key table every frame and requests the scene whose index matches the key's
 * position.
 */
#include "gamestate/LoadSceneFromInput.h"

#include "platform/input/Input.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

void LoadSceneFromInput::onFrame() {
    const Input& input = context().input;
    SceneManager& scenes = context().scenes;
    // Order sets both scene index and priority: Alpha3, at position 2, loads index 2, so
    // reordering changes both.
    constexpr Key kDigits[] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4, Key::Alpha5};
    for (int i = 0; i < 5; ++i) {
        if (input.keyDown(kDigits[i])) {
            scenes.loadIndex(i);
            return;
        }
    }
}

KESTREL_BEHAVIOUR(LoadSceneFromInput, "LoadSceneFromInput", [](auto&) {});

} // namespace kestrel
