// Base class of everything attached to a scene object. The host engine calls the hooks at fixed
// moments of the frame (see HostEngine::runFrame), only while the behaviour is enabled and its object live.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scene/Context.h"
#include "platform/scene/Sequence.h"

namespace kestrel {

class SceneObject;
class Transform;
class Collider;
struct Collision;

class Behaviour {
  public:
    Behaviour() = default;
    virtual ~Behaviour();
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Context& context() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    /// Enabled, attached, and its object and all the object's parents are active.
    bool isLive() const;

    // Hooks. All default to doing nothing. The frame, physics-step and GUI defaults also tell the
    // scene that this behaviour has no such hook, so it stops being called for it.
    /// When the behaviour's object is loaded (or first becomes live, for objects loaded inactive).
    virtual void onLoad() {}
    /// Once, before the behaviour's first frame.
    virtual void onStart() {}
    virtual void onFrame();
    /// Every fixed physics step, before the solver integrates the forces added here.
    virtual void onPhysicsStep();
    /// The immediate-mode GUI pass, after the 3-D view is drawn.
    virtual void onGui();
    /// The pointer went down on this object's collider.
    virtual void onPressed() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    /// Runs the registered operation `operation` of this behaviour after `delaySeconds` of game time.
    void invoke(std::string_view operation, float delaySeconds);
    void cancelInvoke();
    /// Starts a timed sequence owned by this behaviour; it runs until its first wait at once.
    void startSequence(Sequence sequence);
    void stopSequences();

    // Lifecycle state kept by the scene.
    bool loaded() const { return loaded_; }
    bool started() const { return started_; }

  private:
    friend class SceneObject;
    friend class Scene;
    enum HookBit : std::uint8_t { kFrameHook = 1, kPhysicsHook = 2, kGuiHook = 4 };
    void noSuchHook(HookBit hook);

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool loaded_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    // Bookkeeping of the scene's hook lists and start queue.
    bool hooked_ = false;           // in the scene's frame, physics-step and GUI lists (started and live)
    bool startQueued_ = false;      // in the scene's start queue
    std::uint8_t missingHooks_ = 0; // HookBits whose default ran: never called again
    std::uint64_t order_ = 0;       // creation order within its scene
    std::uint64_t loadOrder_ = 0;   // order of loading, which is the order of starting
};

} // namespace kestrel

// isLive is called for every hook dispatched; it is inline and needs the object's flags.
#include "platform/scene/SceneObject.h"

namespace kestrel {

inline bool Behaviour::isLive() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

} // namespace kestrel
