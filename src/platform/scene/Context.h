// The services of the host engine that behaviours reach through their scene.
// A plain record of pointers filled in by the HostEngine; a bare unit test may leave some null.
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
    Clock* clock = nullptr;
    Scheduler* scheduler = nullptr;
    TweenSystem* tweens = nullptr;
    SceneManager* scenes = nullptr;
    PrefsStore* prefs = nullptr;
    AssetStore* assets = nullptr;
    Input* input = nullptr;
    PhysicsWorld* physics = nullptr;
    Renderer* renderer = nullptr;
    AudioSystem* audio = nullptr;
    Screen* screen = nullptr;
    Services* services = nullptr;
};

} // namespace kestrel
