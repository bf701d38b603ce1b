// The flight test's pilot: flies an aeroplane through its own input controllers (switched to the
// manual source, so no forces and no teleporting) and reads its attitude, rates and speeds. Shared
// by the flight test's steady measurements (FlightTest.cpp) and its mode manoeuvres (FlightModes.cpp).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Conversions.h"
#include "flight/Engine.h"
#include "flight/Wing.h"
#include "math/MathUtil.h"
#include "platform/engine/HostEngine.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/SceneObject.h"

namespace kestrel::flighttest {

/// Seconds per frame: one physics step per frame.
constexpr float kStep = 0.02f;
constexpr float kFeetPerMetre = 3.28084f;
using flight::kKnotsPerMetrePerSecond;

// Flies the aeroplane through its own input controllers, switched to the manual source.
class Pilot {
  public:
    Pilot(HostEngine& engine, SceneObject& plane) : engine_(engine), plane_(plane) {
        aircraft_ = plane.getBehaviour<Aircraft>();
        body_ = plane.getBehaviour<RigidBody>();
        for (ControlSurface* cs : plane.getBehavioursInChildren<ControlSurface>()) {
            cs->Controller.SetInputSource(InputSource::Manual);
            const std::string& axis = cs->Controller.AxisName;
            if (axis == "Pitch") elevators_.push_back(cs);
            if (axis == "Roll") ailerons_.push_back(cs);
            if (axis == "Yaw") rudders_.push_back(cs);
        }
        engines_ = plane.getBehavioursInChildren<Engine>();
        for (Engine* e : engines_)
            e->ThrottleController.SetInputSource(InputSource::Manual);
        wheels_ = plane.getBehavioursInChildren<WheelCollider>();
        // The stall warner watches the main wing: the largest wing.
        for (Wing* w : plane.getBehavioursInChildren<Wing>())
            if (!mainWing_ ||
                std::fabs(w->transform().localScale().x * w->transform().localScale().z) >
                    std::fabs(mainWing_->transform().localScale().x * mainWing_->transform().localScale().z))
                if (w->Aerofoil) mainWing_ = w;
    }

    bool ready() const { return aircraft_ && body_ && !engines_.empty(); }
    float time() const { return time_; }

    void step() {
        engine_.runFrame(kStep);
        time_ += kStep;
        if (std::getenv("KESTREL_FLIGHT_TRACE") && std::fmod(time_ + 0.001f, 1.0f) < kStep)
            std::fprintf(stderr,
                         "t %6.1f pos %8.1f %7.1f %8.1f kt %6.1f vs %6.1f pitch %5.1f bank %5.1f aoa %5.1f "
                         "in %5.2f rpm %5.0f ground %d wheels %zu\n",
                         time_, position().x, position().y, position().z, knots(), verticalSpeed(), pitch(),
                         bank(), mainWingAngle(), pitchInput_, engines_[0]->CurrentRPM, onGround() ? 1 : 0,
                         wheels_.size());
    }
    void pressThrottle() {
        for (Engine* e : engines_)
            e->ThrottleController.SetManualInputButtonPressed(true);
        step();
        for (Engine* e : engines_)
            e->ThrottleController.SetManualInputButtonPressed(false);
    }
    void controls(float pitch, float roll, float yaw) {
        for (ControlSurface* cs : elevators_)
            cs->Controller.SetManualInputMinusOneToOne(pitch);
        for (ControlSurface* cs : ailerons_)
            cs->Controller.SetManualInputMinusOneToOne(roll);
        for (ControlSurface* cs : rudders_)
            cs->Controller.SetManualInputMinusOneToOne(yaw);
        pitchInput_ = pitch;
        rollInput_ = roll;
        yawInput_ = yaw;
    }

    // Attitude and rates of the aeroplane, degrees and degrees per second.
    float pitch() const { return std::asin(clamp(plane_.transform().forward().y, -1.0f, 1.0f)) * kRad2Deg; }
    /// Positive with the right wing down.
    float bank() const { return -std::asin(clamp(plane_.transform().right().y, -1.0f, 1.0f)) * kRad2Deg; }
    float pitchRate() const {
        return -Vec3::dot(body_->angularVelocity(), plane_.transform().right()) * kRad2Deg;
    }
    float rollRate() const {
        return -Vec3::dot(body_->angularVelocity(), plane_.transform().forward()) * kRad2Deg;
    }
    /// Positive with the nose swinging right.
    float yawRate() const { return Vec3::dot(body_->angularVelocity(), plane_.transform().up()) * kRad2Deg; }
    /// Sideslip, degrees: positive with the air coming from the right of the nose.
    float sideslip() const {
        const Vec3 v = body_->velocity();
        const float speed = v.length();
        return speed > 1.0f
                   ? std::asin(clamp(Vec3::dot(v, plane_.transform().right()) / speed, -1.0f, 1.0f)) *
                         -kRad2Deg
                   : 0.0f;
    }
    float knots() const { return body_->velocity().length() * kKnotsPerMetrePerSecond; }
    float height() const { return plane_.transform().position().y; }
    float verticalSpeed() const { return body_->velocity().y; }
    Vec3 position() const { return plane_.transform().position(); }
    bool onGround() const {
        for (const WheelCollider* w : wheels_)
            if (w->isGrounded()) return true;
        return false;
    }
    float mainWingAngle() const { return mainWing_ ? mainWing_->AngleOfAttack : 0.0f; }
    /// Turns the scheduled gains on or off; rollAuthority is the roll rate at full aileron (deg/s).
    void scheduleGains(bool on, float rollAuthority = 0.0f) {
        scheduledGains_ = on;
        rollAuthority_ = rollAuthority;
    }

    /// The inputs last given to the elevators, ailerons and rudders (-1..1).
    float pitchInput() const { return pitchInput_; }
    float rollInput() const { return rollInput_; }
    float yawInput() const { return yawInput_; }

    /// Holds a pitch attitude with the elevator and the wings at a bank angle with the ailerons.
    /// With scheduled gains, they fall with the dynamic pressure above 65 m/s (the surfaces' moments
    /// grow with the square of the speed) and the aileron's also with the aeroplane's roll rate at
    /// full aileron above 40 deg/s: gains fit for a trainer's cruise make a racer's pitch or a
    /// biplane's roll hunt from stop to stop every frame. The steady measurements keep the fixed
    /// gains they were made with.
    void fly(float pitchTarget, float bankTarget = 0.0f, float yaw = 0.0f) {
        const float speed = body_->velocity().length();
        const float g = scheduledGains_ && speed > 65.0f ? (65.0f / speed) * (65.0f / speed) : 1.0f;
        const float ga = scheduledGains_ && rollAuthority_ > 40.0f ? g * 40.0f / rollAuthority_ : g;
        const float e = clamp(g * (0.08f * (pitchTarget - pitch()) - 0.04f * pitchRate()), -1.0f, 1.0f);
        const float a = clamp(ga * (0.05f * (bankTarget - bank()) - 0.02f * rollRate()), -1.0f, 1.0f);
        controls(e, a, yaw);
    }

  private:
    HostEngine& engine_;
    SceneObject& plane_;
    Aircraft* aircraft_ = nullptr;
    RigidBody* body_ = nullptr;
    std::vector<ControlSurface*> elevators_, ailerons_, rudders_;
    std::vector<Engine*> engines_;
    std::vector<WheelCollider*> wheels_;
    Wing* mainWing_ = nullptr;
    float time_ = 0.0f;
    float pitchInput_ = 0.0f, rollInput_ = 0.0f, yawInput_ = 0.0f;
    bool scheduledGains_ = false;
    float rollAuthority_ = 0.0f;
};

// Climb or hold: the pitch target moves to bring the speed (or the vertical speed) to its target.
struct Integrator {
    float value;
    float lo, hi;
    void add(float rate, float dt) { value = clamp(value + rate * dt, lo, hi); }
};

/// Holds a height (metres, world) for a while through the pitch attitude, wings level: the pitch
/// target moves with the vertical-speed error. The average speed and elevator input over the last
/// 15 s go to averageKnots and averageElevator when given.
inline void holdAltitude(Pilot& p, Integrator& pitchTarget, float targetHeight, float seconds,
                         float* averageKnots = nullptr, float* averageElevator = nullptr) {
    const float t0 = p.time();
    float sum = 0.0f, elevator = 0.0f;
    int n = 0;
    while (p.time() - t0 < seconds) {
        const float vsTarget = clamp(0.1f * (targetHeight - p.height()), -3.0f, 3.0f);
        pitchTarget.add(0.3f * (vsTarget - p.verticalSpeed()), kStep);
        p.fly(clamp(pitchTarget.value + 1.5f * (vsTarget - p.verticalSpeed()), -10.0f, 20.0f));
        p.step();
        if (p.time() - t0 > seconds - 15.0f) {
            sum += p.knots();
            elevator += p.pitchInput();
            ++n;
        }
    }
    if (averageKnots) *averageKnots = n ? sum / n : 0.0f;
    if (averageElevator) *averageElevator = n ? elevator / n : 0.0f;
}

} // namespace kestrel::flighttest
