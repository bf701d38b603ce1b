/*
 * Flies the player's aircraft through its own pitch, roll and yaw controllers while the easy
 * controls preference is on. Each frame binds to the tagged player, merges keys and screen buttons
 * into one wish per axis, shapes pitch and roll from the aircraft's attitude and motion, and
 * writes the results as manual input. With the stick released it levels the wings and, in flight,
 * steers the nose towards holding height. Controllers taken over this way must be given back,
 * which happens when the preference goes off, the player object changes or the behaviour is
 * disabled.
 */
#include "controls/EasyControls.h"

#include <algorithm>
#include <cmath>

#include "controls/FlightInputRouter.h"
#include "flight/Aircraft.h"
#include "flight/InputController.h"
#include "math/MathUtil.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

// Without a preference store, or with a value other than 1, the aid counts as off.
bool easycontrols::on(const Context& context) {
    return context.prefs && context.prefs->getInt(kKey) == 1;
}

// Takes effect at the next frame without further notice, because onFrame reads the preference each
// time.
void easycontrols::set(const Context& context, bool on) {
    if (context.prefs) context.prefs->setInt(kKey, on ? 1 : 0);
    log::info(on ? "Easy controls on" : "Easy controls off");
}

namespace {
// A missing or hidden picture never counts as touched. The held pointer and the touches are both
// tested, so mouse and fingers work alike.
bool touched(const Input& in, const ScreenImage* picture) {
    if (!picture || !picture->visible()) return false;
    if (in.pointerHeld() && picture->hitTest(in.pointerPosition())) return true;
    for (const Input::Touch& t : in.touches())
        if (picture->hitTest(t.position)) return true;
    return false;
}

/// Moves `value` towards `target` by at most `rate` × dt (at once when the rate is 0).
float approach(float value, float target, float rate, float dt) {
    if (rate <= 0.0f) return target;
    // The step is cut off at the target: from 0.8 towards 1 at rate 3 over 0.1 s the result is 1,
    // not 1.1.
    const float step = rate * dt;
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}
} // namespace

// Reports the ramped screen button value without the keys; a name that matches none of the three
// axes gives 0.
float EasyControls::buttonValue(const std::string& axis) const {
    for (const Axis* a : {&pitch_, &roll_, &yaw_})
        if (a->name == axis) return a->buttons;
    return 0.0f;
}

// Finds the player object and collects its controllers by axis name. As long as the same object is
// tagged, the earlier result is reused and the tree is not searched again.
bool EasyControls::bind() {
    Scene* scene = object().scene();
    SceneObject* p = scene ? scene->findWithTag("Player") : nullptr;
    if (p == plane_ && p) return true;
    // Must come before the lists are cleared, since release walks them to give the former
    // aircraft's controllers back.
    release();
    plane_ = nullptr;
    if (!p || !p->getBehaviour<Aircraft>()) return false;
    plane_ = p;
    body_ = p->getBehaviour<RigidBody>();
    wheels_ = p->getBehavioursInChildren<WheelCollider>(true);
    for (Axis* a : {&pitch_, &roll_, &yaw_}) {
        a->controllers.clear();
        a->positive = a->negative = nullptr;
        a->buttons = 0.0f;
    }
    for (Behaviour* b : p->getBehavioursInChildren<Behaviour>(true)) {
        for (InputController* c : FlightInputRouter::controllersOf(*b)) {
            // Only what the player drives: controllers fed by another behaviour's field stay theirs.
            if (c->Source != InputSource::InputManager && c->Source != InputSource::Mobile) continue;
            for (Axis* a : {&pitch_, &roll_, &yaw_}) {
                if (c->AxisName != a->name) continue;
                a->controllers.push_back(c);
                // The first matching controller that has a picture supplies it; later ones are
                // still driven but do not replace it.
                if (!a->positive) a->positive = c->PosMobileAxisName;
                if (!a->negative) a->negative = c->NegMobileAxisName;
            }
        }
    }
    return body_ != nullptr;
}

void EasyControls::release() {
    // onFrame calls this every frame while the aid is off. Without the guard it would keep forcing
    // the source to InputManager and undo a switch to screen input.
    if (!engaged_) return;
    engaged_ = false;
    // Back to the input settings: the router points them at the screen again on the next touch.
    for (Axis* a : {&pitch_, &roll_, &yaw_})
        for (InputController* c : a->controllers) {
            c->SetInputSource(InputSource::InputManager);
            // Clears the last deflection, so it is not left behind in the controller.
            c->ManualInput = 0.0f;
        }
}

// With no more frames to feed them, the controllers would otherwise stay on manual input with the
// last value.
void EasyControls::onDisable() {
    release();
}

// Returns the pilot's wish for one axis. It also advances the button ramp, so it is to be called
// once per axis and frame. If both pictures are touched, the positive one wins.
float EasyControls::intent(Axis& axis, float dt) {
    const Input& in = context().input;
    const float target = touched(in, axis.positive) ? 1.0f : touched(in, axis.negative) ? -1.0f : 0.0f;
    // Like a key with "snap": pressing the other way starts from the centre.
    if (target != 0.0f && target * axis.buttons < 0.0f) axis.buttons = 0.0f;
    // The buttons ramp as the keys of the same axis do (its input settings), else at the fields' rates.
    const AxisSettings* keyRamp = in.settings().findAxis(axis.name);
    const float up = keyRamp ? keyRamp->sensitivity : ButtonSensitivity;
    const float down = keyRamp ? keyRamp->gravity : ButtonGravity;
    // At a sensitivity of 3 and 0.02 s per frame the value grows by 0.06, reaching full deflection
    // in about 17 frames. Gravity sets the way back to zero after release.
    axis.buttons = approach(axis.buttons, target, target != 0.0f ? up : down, dt);
    const float keys = in.hasAxis(axis.name) ? in.axis(axis.name) : 0.0f;
    // The larger deflection wins instead of the sum: keys at 0.4 and buttons at -0.6 give -0.6.
    return std::fabs(keys) > std::fabs(axis.buttons) ? keys : axis.buttons;
}

void EasyControls::drive(Axis& axis, float value) {
    for (InputController* c : axis.controllers) {
        // Set again every frame, so a source changed elsewhere in the meantime does not take the
        // axis away from the aid.
        c->SetInputSource(InputSource::Manual);
        c->SetManualInputMinusOneToOne(value);
    }
}

// One wheel on the ground is enough to count as not flying; an aircraft without wheel colliders
// always counts as flying.
bool EasyControls::airborne() const {
    for (const WheelCollider* w : wheels_)
        if (w->isGrounded()) return false;
    return true;
}

void EasyControls::onFrame() {
    if (!easycontrols::on(context())) {
        release();
        return;
    }
    if (!bind()) return;
    const float dt = context().clock.deltaTime();
    const float pitchIn = intent(pitch_, dt), rollIn = intent(roll_, dt), yawIn = intent(yaw_, dt);
    // Marks the controllers as taken over, which is what lets release act later.
    engaged_ = true;

    const Transform& t = plane_->transform();
    const Vec3 fwd = t.forward(), right = t.right(), up = t.up();
    const Vec3 w = body_->angularVelocity();
    const Vec3 v = body_->velocity();
    const float speed = v.length();
    // Bank from the wings against the horizon, round to ±180 on the back.
    const float bank = std::atan2(-right.y, up.y) * kRad2Deg;
    // Rounding can push the component of a unit vector just past 1, where asin has no result;
    // hence the clamp.
    const float pitch = std::asin(clamp(fwd.y, -1.0f, 1.0f)) * kRad2Deg;
    // Negated to share the sign of bank: positive while the right wing is going down.
    const float rollRate = -Vec3::dot(w, fwd) * kRad2Deg;
    // How fast the nose rises over the horizon; near zero in a level banked turn.
    const float noseRise =
        Vec3::cross(w, fwd).y / std::max(std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z), 0.2f) * kRad2Deg;
    const bool flying = airborne();

    constexpr float kReleased = 0.02f;
    float aileron = rollIn;
    // Rolling further into a steep bank fades out; rolling out of it never does.
    if (flying && rollIn * bank > 0.0f) {
        // With a start of 40 and a maximum of 60, a bank of 50 passes (60 - 50) / 20, half the
        // input, and 60 or more passes none. The lower limit of 1 keeps the division valid when
        // the two settings meet.
        const float span = std::max(MaxBank - BankLimitStart, 1.0f);
        aileron *= clamp((MaxBank - std::fabs(bank)) / span, 0.0f, 1.0f);
    }
    // A released stick replaces the faded input with a levelling command: the bank term rolls back
    // towards zero and the rate term damps it, so the wings settle instead of swinging through.
    // This applies on the ground as well.
    if (std::fabs(rollIn) < kReleased)
        aileron = clamp(-BankGain * bank - RollRateGain * rollRate, -MaxHold, MaxHold);

    float elevator = 0.0f;
    if (std::fabs(pitchIn) >= kReleased) {
        // Ends the hold, so the next release starts from the attitude the pilot has flown to.
        holdingPitch_ = false;
        const float span = std::max(FullAuthoritySpeed - LowSpeed, 0.1f);
        // Softens pitch input at low speed in flight. With LowSpeed 30, FullAuthoritySpeed 50 and
        // a low authority of 0.4, a speed of 40 gives 0.4 + 0.6 × 0.5 = 0.7. On the ground the
        // full input passes.
        const float authority = flying ? LowSpeedAuthority + (1.0f - LowSpeedAuthority) *
                                                                 clamp((speed - LowSpeed) / span, 0.0f, 1.0f)
                                       : 1.0f;
        elevator = pitchIn * authority;
    } else if (flying && std::fabs(bank) < 75.0f) {
        // The nose goes towards level flight: an attitude that holds the height, trimmed slowly.
        if (!holdingPitch_) pitchTrim_ = clamp(pitch, -5.0f, 10.0f);
        // Set after the line above, so the trim takes the current pitch only in the first frame of
        // a hold and is carried on from there.
        holdingPitch_ = true;
        // Integrates the climb rate: climbing at 2 m/s lowers the trim by 0.6 degrees per second,
        // sinking raises it. The bounds stop it from winding up.
        pitchTrim_ = clamp(pitchTrim_ - 0.3f * v.y * dt, -5.0f, 12.0f);
        // Adds a direct answer to the climb rate: a trim of 4, a ClimbToPitch of 0.5 and a climb
        // of 3 m/s ask for 2.5 degrees.
        const float wanted = clamp(pitchTrim_ - ClimbToPitch * v.y, -10.0f, 15.0f);
        // The pitch error drives the elevator and the nose's own rise damps it; MaxHold limits how
        // much deflection the hold may use.
        elevator = clamp(PitchGain * (wanted - pitch) - PitchRateGain * noseRise, -MaxHold, MaxHold);
    } else {
        // On the ground or banked 75 degrees or more, a released stick leaves the elevator at
        // zero, and the next hold takes a new trim.
        holdingPitch_ = false;
    }
    drive(pitch_, elevator);
    drive(roll_, aileron);
    // Yaw passes through as the pilot gives it; only pitch and roll are shaped.
    drive(yaw_, yawIn);
}

// Registers the tuning values alone; the bound aircraft, button ramps and pitch trim are running
// state and stay out of scene data.
KESTREL_BEHAVIOUR(EasyControls, "EasyControls", [](auto& t) {
    t.field("ButtonSensitivity", &EasyControls::ButtonSensitivity);
    t.field("ButtonGravity", &EasyControls::ButtonGravity);
    t.field("BankGain", &EasyControls::BankGain);
    t.field("RollRateGain", &EasyControls::RollRateGain);
    t.field("PitchGain", &EasyControls::PitchGain);
    t.field("PitchRateGain", &EasyControls::PitchRateGain);
    t.field("ClimbToPitch", &EasyControls::ClimbToPitch);
    t.field("BankLimitStart", &EasyControls::BankLimitStart);
    t.field("MaxBank", &EasyControls::MaxBank);
    t.field("MaxHold", &EasyControls::MaxHold);
    t.field("LowSpeed", &EasyControls::LowSpeed);
    t.field("FullAuthoritySpeed", &EasyControls::FullAuthoritySpeed);
    t.field("LowSpeedAuthority", &EasyControls::LowSpeedAuthority);
});

} // namespace kestrel
