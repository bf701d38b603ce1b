// The services of the host engine that behaviours reach through their scene.
// A record of references filled in by the HostEngine, which owns every one of them for as long as
// any scene lives; only the saved-progress store is missing until the engine's init() has run.
#pragma once

namespace kestrel {

class Clock;
class Scheduler;
class TweenSystem;
class SceneManager;
class PrefsStore;
class AssetStore;
class Input;
class PhysicsWorld;
class Renderer;
class AudioSystem;
class Screen;
class Services;

struct Context {
    Clock& clock;
    Scheduler& scheduler;
    TweenSystem& tweens;
    SceneManager& scenes;
    AssetStore& assets;
    Input& input;
    PhysicsWorld& physics;
    Renderer& renderer;
    AudioSystem& audio;
    Screen& screen;
    Services& services;
    /// Null until the engine's init() has found the data folder.
    PrefsStore* prefs = nullptr;
    /// Set by a run that nothing draws and whose screen layout nothing reads (the headless
    /// autopilot): behaviours that only place pictures and texts may leave them where they are.
    /// What game logic reads is worked out all the same.
    bool layoutUnread = false;
};

} // namespace kestrel
