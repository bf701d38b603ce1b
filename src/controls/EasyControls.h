// "Easy controls": a saved setting (off by default) that makes the aeroplane kinder to a new pilot.
// While it is on, this behaviour flies the active aeroplane's pitch, roll and yaw controllers through
// their manual source, as the autopilot does, from what the player asks for:
// - the on-screen buttons ease towards full deflection and back like the keyboard's axes, instead
//   of jumping (the keyboard and a gamepad read as they always do);
// - released, the roll returns the wings level and the pitch brings the nose back towards level
//   flight (a gentle attitude hold with little authority; on the ground the elevator rests);
// - in the air the player's elevator has less authority at low speed, where a full pull stalls,
//   and the roll stops adding bank past about 50 degrees, where a held turn becomes a spiral dive.
// Switched off (or never on), it leaves every controller as it found it and does nothing, so the
// controls are exactly the ordinary ones.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace kestrel {

struct InputController;
class RigidBody;
class ScreenImage;
class WheelCollider;

namespace easycontrols {
/// Preference key (int): 1 turns Easy controls on.
inline constexpr const char* kKey = "easycontrols";
bool on(const Context& context);
void set(const Context& context, bool on);
} // namespace easycontrols

class EasyControls : public Behaviour {
  public:
    /// On-screen buttons: units per second towards ±1, and back to 0 once released, where the input
    /// settings have no axis of the same name (otherwise the keys' own rates).
    float ButtonSensitivity = 3.0f;
    float ButtonGravity = 3.0f;

    /// Wings-level hold: aileron per degree of bank and per degree per second of roll rate.
    float BankGain = 0.03f;
    float RollRateGain = 0.012f;
    /// Level-flight hold: elevator per degree between the wanted and the actual nose attitude, and per
    /// degree per second of the nose's rise; the wanted attitude follows the vertical speed (degrees
    /// per m/s).
    float PitchGain = 0.06f;
    float PitchRateGain = 0.03f;
    float ClimbToPitch = 1.2f;
    /// Bank (degrees) from which the player's roll further into the bank fades out, reaching none at
    /// MaxBank: held roll buttons cannot wind the aeroplane into a spiral dive.
    float BankLimitStart = 35.0f;
    float MaxBank = 50.0f;
    /// Largest deflection (of 1) either hold uses: gentle, and always overridden by the player.
    float MaxHold = 0.35f;

    /// Airspeed (m/s) at and below which the player's elevator has LowSpeedAuthority of its travel,
    /// rising to all of it at FullAuthoritySpeed.
    float LowSpeed = 30.0f;
    float FullAuthoritySpeed = 46.0f;
    float LowSpeedAuthority = 0.35f;

    /// True while it flies the aeroplane's controllers.
    bool engaged() const { return engaged_; }
    /// The eased value of the on-screen buttons of an axis ("Pitch", "Roll", "Yaw"); 0 for others.
    float buttonValue(const std::string& axis) const;

    void onFrame() override;
    void onDisable() override;

  private:
    struct Axis {
        std::string name;
        std::vector<InputController*> controllers{};
        ScreenImage* positive = nullptr;
        ScreenImage* negative = nullptr;
        /// The on-screen buttons' eased value.
        float buttons = 0.0f;
    };
    bool bind();
    void release();
    float intent(Axis& axis, float dt);
    static void drive(Axis& axis, float value);
    bool airborne() const;

    SceneObject* plane_ = nullptr;
    RigidBody* body_ = nullptr;
    std::vector<WheelCollider*> wheels_;
    Axis pitch_{"Pitch"}, roll_{"Roll"}, yaw_{"Yaw"};
    bool engaged_ = false;
    bool holdingPitch_ = false;
    float pitchTrim_ = 0.0f;
};

} // namespace kestrel
