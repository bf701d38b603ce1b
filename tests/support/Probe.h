// Test behaviours shared by the scene tests: they record their hooks in order.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

namespace kestrel::test {

/// Every hook appends "<object>:<hook>" to one journal.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Probe : public Behaviour {
  public:
    int frames = 0;
    int steps = 0;
    float speed = 1.0f;
    int count = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{0, 0, 0};
    SceneObject* target = nullptr;
    Probe* peer = nullptr;
    std::vector<SceneObject*> targets;

    void onLoad() override { note("load"); }
    void onStart() override { note("start"); }
    void onFrame() override { ++frames; }
    void onPhysicsStep() override { ++steps; }
    void onDestroy() override { note("destroy"); }
    void ping() { note("ping"); }

  private:
    void note(const char* what) { journal().push_back(object().name() + ":" + what); }
};

// Registered once per test program (an inline variable, whichever file includes this first).
inline const bool kProbeRegistered = registerBehaviour<Probe>("Probe", [](auto& t) {
    t.field("speed", &Probe::speed);
    t.field("count", &Probe::count);
    t.field("flag", &Probe::flag);
    t.field("label", &Probe::label);
    t.field("offset", &Probe::offset);
    t.field("target", &Probe::target);
    t.field("peer", &Probe::peer);
    t.field("targets", &Probe::targets);
    t.op("ping", &Probe::ping);
});

} // namespace kestrel::test
