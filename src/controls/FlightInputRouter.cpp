/*
 * Joins input controllers to screen pictures by the names they read, then switches their source
 * between those pictures and the input settings as either is used. onStart has to run first: it
 * walks the scene and fills bound_ and routes_ side by side, and onFrame relies on one index
 * meaning the same controller in both. The lists hold pointers into scene objects gathered at that
 * moment, so controllers added later are not routed until onStart runs again.
 */
#include "controls/FlightInputRouter.h"

#include "controls/CockpitControls.h"
#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/InputController.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

void MobileBinding::reflect(StructBuilder<MobileBinding>& b) {
    b.field("Input", &MobileBinding::Input);
    b.field("Positive", &MobileBinding::Positive);
    b.field("Negative", &MobileBinding::Negative);
}

// The pointers lead into the behaviour itself, so they last only as long as it does. A new kind of
// behaviour that owns controllers has to be added here; otherwise onStart gets an empty list for
// it and its controllers are never bound.
std::vector<InputController*> FlightInputRouter::controllersOf(Behaviour& b) {
    // The controllers are plain fields of their owners; the kinds that own them are few and known.
    if (auto* a = dynamic_cast<Aircraft*>(&b)) return {&a->ChangeCameraController};
    if (auto* e = dynamic_cast<Engine*>(&b)) return {&e->ThrottleController, &e->EngineStartController};
    if (auto* s = dynamic_cast<ControlSurface*>(&b)) return {&s->Controller};
    if (auto* y = dynamic_cast<Yoke*>(&b)) return {&y->PitchController, &y->RollController};
    if (auto* r = dynamic_cast<RudderPedal*>(&b)) return {&r->Controller};
    if (auto* t = dynamic_cast<ThrottleStick*>(&b)) return {&t->Controller};
    if (auto* n = dynamic_cast<SteerableNosewheel*>(&b)) return {&n->Controller};
    if (auto* w = dynamic_cast<WheelBrake*>(&b)) return {&w->Controller};
    return {};
}

const MobileBinding* FlightInputRouter::bindingFor(std::string_view input, bool axis) const {
    if (input.empty()) return nullptr;
    // The first usable entry wins. One that lacks a needed picture is passed over, so a later
    // entry with the same name can still match.
    for (const MobileBinding& m : Bindings) {
        // An axis needs both pictures; a single picture can only stand for a button.
        if (m.Input == input && m.Positive && (!axis || m.Negative)) return &m;
    }
    return nullptr;
}

void FlightInputRouter::onStart() {
    bound_.clear();
    routes_.clear();
    for (const MobileBinding& m : Bindings) {
        if (!m.Input.empty() && !m.Positive)
            log::error("FlightInputRouter: the binding for \"" + m.Input + "\" has no picture");
    }
    Scene* scene = context().scenes.current();
    if (!scene) return;
    // Inactive aeroplanes too: the level shows the chosen one after this start.
    scene->forEachObject([&](SceneObject& o) {
        for (const auto& owned : o.behaviours()) {
            for (InputController* c : controllersOf(*owned)) {
                // Controllers fed by code or by another behaviour's field stay as they are.
                if (c->Source != InputSource::InputManager && c->Source != InputSource::Mobile) continue;
                // Axis and button are looked up separately, so one controller may get both. A
                // binding with only Positive, for example, gives no axis but still serves a
                // controller whose ButtonName matches.
                const MobileBinding* axis = bindingFor(c->AxisName, true);
                const MobileBinding* button = bindingFor(c->ButtonName, false);
                if (!axis && !button) continue;
                if (axis) {
                    c->PosMobileAxisName = axis->Positive;
                    c->NegMobileAxisName = axis->Negative;
                }
                if (button) c->MobileButtonName = button->Positive;
                bound_.push_back(c);
                routes_.push_back(Route{&o, {}, {}});
            }
        }
    });
}

void FlightInputRouter::onFrame() {
    const Input& input = context().input;
    if (!FollowLastDevice) return;
    const bool held = input.pointerHeld();
    const Vec2 p = input.pointerPosition();
    auto touched = [&](const ScreenImage* image) {
        return held && image && image->visible() && image->screenRect().contains(p);
    };
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        InputController* c = bound_[i];
        Route& route = routes_[i];
        if (!route.owner->activeInHierarchy()) continue; // nothing reads it while hidden
        // Code flies this one for now (the autopilot, Easy controls): it hands it back itself.
        if (c->Source == InputSource::Manual) continue;
        // A held picture is tested first and ends this controller's turn, so it beats a key or
        // stick used in the same frame.
        if (touched(c->MobileButtonName) || touched(c->PosMobileAxisName) || touched(c->NegMobileAxisName)) {
            c->SetInputSource(InputSource::Mobile);
            continue;
        }
        const bool axisUsed = !c->AxisName.empty() && input.hasAxis(c->AxisName, route.axis) &&
                              input.axisRaw(c->AxisName, route.axis) != 0.0f;
        const bool buttonUsed = !c->ButtonName.empty() && input.hasButton(c->ButtonName, route.button) &&
                                input.button(c->ButtonName, route.button);
        // With nothing in use the source stays put: after a picture is let go, the controller
        // remains on Mobile until its axis or button is used.
        if (axisUsed || buttonUsed) c->SetInputSource(InputSource::InputManager);
    }
}

KESTREL_BEHAVIOUR(FlightInputRouter, "FlightInputRouter", [](auto& t) {
    t.field("Bindings", &FlightInputRouter::Bindings);
    t.field("FollowLastDevice", &FlightInputRouter::FollowLastDevice);
});

} // namespace kestrel
