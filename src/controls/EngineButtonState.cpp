/*
 * Polls the "Player" object's engines once a frame and turns the answer into a colour and a text.
 * onFrame asks engineOn a single time and uses that one result for both the picture and the label,
 * so the two cannot disagree. engineOn keeps its list of engines between calls but reads their
 * running state afresh.
 */
#include "controls/EngineButtonState.h"

#include "flight/Engine.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

bool EngineButtonState::engineOn() const {
    const Scene* scene = object().scene();
    const SceneObject* plane = scene ? scene->findWithTag("Player") : nullptr;
    if (!plane) return false;
    // The list holds raw pointers, so a change of scene, aeroplane or structure version rebuilds
    // it before any engine is read.
    if (scene != seenScene_ || plane != seenPlane_ || scene->structureVersion() != seenVersion_) {
        engines_ = plane->getBehavioursInChildren<Engine>(true);
        seenScene_ = scene;
        seenPlane_ = plane;
        seenVersion_ = scene->structureVersion();
    }
    // An engine counts while its object is live, as when only live objects are searched.
    for (const Engine* engine : engines_)
        if (engine->object().activeInHierarchy() && engine->CurrentEngineState == EngineState::Running)
            return true;
    return false;
}

void EngineButtonState::onFrame() {
    const bool on = engineOn();
    if (ScreenImage* button = object().getBehaviour<ScreenImage>()) button->color = on ? OnColor : OffColor;
    if (Label) Label->text = on ? OnText : OffText;
}

KESTREL_BEHAVIOUR(EngineButtonState, "EngineButtonState", [](auto& t) {
    t.field("OnColor", &EngineButtonState::OnColor);
    t.field("OffColor", &EngineButtonState::OffColor);
    t.field("Label", &EngineButtonState::Label);
    t.field("OnText", &EngineButtonState::OnText);
    t.field("OffText", &EngineButtonState::OffText);
});

} // namespace kestrel
