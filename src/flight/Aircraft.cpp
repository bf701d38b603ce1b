/*
 * Runs the aircraft's start-up, view cycling and readouts. Start collects the attachments, views
 * and engines below the object once, and the later methods work from those lists. EnableControl
 * passes one flag to the attachments and resets the views, while AircraftEnabled separately gates
 * the frame work. Readouts are computed from the transform and rigid body when asked for, and the
 * labels are filled from the same getters. Engine readings first check that the listed engine is
 * still in place.
 */
#include "flight/Aircraft.h"

#include <algorithm>

#include "flight/AircraftAttachment.h"
#include "flight/AircraftCamera.h"
#include "flight/Engine.h"
#include "flight/Readouts.h"
#include "math/MathUtil.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

RigidBody* Aircraft::body() const {
    return object().getBehaviour<RigidBody>();
}

void Aircraft::onStart() {
    ChangeCameraController.attach(context());
    // The lists must be filled before EnableControl below, which walks them to switch controls and
    // views.
    AircraftAttachments = object().getBehavioursInChildren<AircraftAttachment>();
    AircraftCameras = object().getBehavioursInChildren<AircraftCamera>();
    AircraftEngines = object().getBehavioursInChildren<Engine>();
    if (AircraftEnabledAtStart) {
        AircraftEnabled = true;
        EnableControl(true);
    }
    if (OverrideInertiaTensor)
        if (RigidBody* rb = body()) rb->setInertiaTensor(InertiaTensor);
    // A NaN or infinite value becomes 1, which is full damping; a finite one is limited, so 1.5
    // gives 1 and -0.2 gives 0.
    RollwiseDamping = std::isfinite(RollwiseDamping) ? clamp01(RollwiseDamping) : 1.0f;

    auto findText = [this](const char* name) -> ScreenText* {
        SceneManager& scenes = context().scenes;
        SceneObject* o = scenes.find(name);
        return o ? o->getBehaviour<ScreenText>() : nullptr;
    };
    // Replaces whatever the label fields held. A name that is not found, or an object without a
    // ScreenText, leaves null, and updateLabels skips that label.
    AirspeedText = findText("GUIAirspeed");
    AltitudeText = findText("GUIAltitude");
    RateOfClimbText = findText("GUIRateOfClimb");
}

void Aircraft::EnableControl(bool enable) {
    for (AircraftAttachment* a : AircraftAttachments)
        a->SetControllable(enable);
    // Control changes in either direction restart at the first view.
    CurrentCameraIndex = 0;
    for (std::size_t i = 0; i < AircraftCameras.size(); ++i) {
        // Switching off first means a first view that was already active gets its disabled hook
        // and then its enabled hook. With enable false, every view ends inactive.
        AircraftCameras[i]->SetCameraActive(false);
        if (static_cast<int>(i) == CurrentCameraIndex) AircraftCameras[i]->SetCameraActive(enable);
    }
}

void Aircraft::onFrame() {
    if (!AircraftEnabled) return;
    if (ChangeCameraController.GetButtonPressed() && !AircraftCameras.empty()) {
        const int oldIndex = CurrentCameraIndex;
        ++CurrentCameraIndex;
        // With three views the index goes 0, 1, 2 and back to 0.
        if (CurrentCameraIndex >= static_cast<int>(AircraftCameras.size())) CurrentCameraIndex = 0;
        // The old view goes off before the new one comes on. With a single view both indices are
        // 0, and the opposite order would leave it inactive.
        AircraftCameras[oldIndex]->SetCameraActive(false);
        AircraftCameras[CurrentCameraIndex]->SetCameraActive(true);
    }
    updateLabels();
}

void Aircraft::updateLabels() {
    if (AirspeedText) AirspeedText->text = flight::readoutLabel("Airspeed:", GetAirspeedKnots(), "kts");
    if (AltitudeText) AltitudeText->text = flight::readoutLabel("Altitude:", GetAltitude(), "ft");
    if (RateOfClimbText)
        RateOfClimbText->text = flight::readoutLabel("RateOfClimb:", GetRateOfClimbFPM(), "fpm");
}

float Aircraft::GetAirspeedKnots() const {
    const RigidBody* rb = body();
    return rb ? flight::airspeedKnots(rb->velocity()) : 0.0f;
}

float Aircraft::GetAltitude() const {
    return flight::altitudeFeet(transform().position().y);
}
float Aircraft::GetAltitudeThousandsFeet() const {
    // Keeps the fraction: 3280 feet reads 3.28 here and 32.8 in hundreds.
    return GetAltitude() / 1000.0f;
}
float Aircraft::GetAltitudeHundredsFeet() const {
    return GetAltitude() / 100.0f;
}

float Aircraft::GetRateOfClimbFPM() const {
    const RigidBody* rb = body();
    return rb ? flight::rateOfClimbFPM(rb->velocity().y) : 0.0f;
}

float Aircraft::GetHeadingDegrees() const {
    return transform().eulerAngles().y;
}
float Aircraft::GetBankDegrees() const {
    return transform().localEulerAngles().z;
}

void Aircraft::checkEngines() const {
    const Scene* scene = object().scene();
    const std::uint64_t version = scene ? scene->structureVersion() : 0;
    // The marks stay valid while the scene, its structure version and the engine list are all
    // unchanged. Without a scene the version counts as 0, so only a change to the list triggers a
    // new lookup.
    if (scene == checkedScene_ && version == checkedVersion_ && checkedEngines_ == AircraftEngines) return;
    // Pointers are only compared here, never followed: one in the list may be gone already.
    const auto below = object().getBehavioursInChildren<Engine>(true);
    // Marks run parallel to AircraftEngines, so the index that picks an engine also picks its
    // mark. Null entries are marked false.
    engineHere_.assign(AircraftEngines.size(), false);
    for (std::size_t i = 0; i < AircraftEngines.size(); ++i)
        engineHere_[i] =
            AircraftEngines[i] && std::find(below.begin(), below.end(), AircraftEngines[i]) != below.end();
    // A full copy of the list, because AircraftEngines is public and an edit in place has to show
    // up in the comparison above.
    checkedEngines_ = AircraftEngines;
    checkedScene_ = scene;
    checkedVersion_ = version;
}

float Aircraft::GetEngineRPM(int engineIndex) const {
    // Must come before the clamp, whose upper bound would be -1 for an empty list, below its lower
    // bound.
    if (AircraftEngines.empty()) return 0.0f;
    // With two engines, index 5 reads engine 1 and index -1 reads engine 0.
    const int i = std::clamp(engineIndex, 0, static_cast<int>(AircraftEngines.size()) - 1);
    // The list holds what start found; an engine destroyed since then reads 0.
    checkEngines();
    // The mark is tested before the pointer is followed, so an engine that is gone is never
    // dereferenced.
    return engineHere_[static_cast<std::size_t>(i)] ? AircraftEngines[static_cast<std::size_t>(i)]->CurrentRPM
                                                    : 0.0f;
}

KESTREL_BEHAVIOUR(AircraftAttachment, "AircraftAttachment",
                  [](auto& t) { t.field("Controllable", &AircraftAttachment::Controllable); });
KESTREL_BEHAVIOUR(AircraftCamera, "AircraftCamera", [](auto&) {});

// The attachment, camera and engine lists are not registered, since onStart rebuilds them.
KESTREL_BEHAVIOUR(Aircraft, "Aircraft", [](auto& t) {
    t.field("AircraftEnabledAtStart", &Aircraft::AircraftEnabledAtStart);
    t.field("OverrideInertiaTensor", &Aircraft::OverrideInertiaTensor);
    t.field("InertiaTensor", &Aircraft::InertiaTensor);
    t.field("RollwiseDamping", &Aircraft::RollwiseDamping);
    t.field("ChangeCameraController", &Aircraft::ChangeCameraController);
    t.field("AircraftEnabled", &Aircraft::AircraftEnabled);
    t.field("CurrentCameraIndex", &Aircraft::CurrentCameraIndex);
    t.field("AirspeedText", &Aircraft::AirspeedText);
    t.field("AltitudeText", &Aircraft::AltitudeText);
    t.field("RateOfClimbText", &Aircraft::RateOfClimbText);
});

} // namespace kestrel
