// Drives the engine's input from a test: keys and named axes injected between frames. Uses the
// engine's own input when it has one, otherwise a local one that is fed each frame here.
#pragma once

#include "platform/input/Input.h"
#include "platform/testing/Harness.h"

namespace kestrel::test {

class KeyInput {
public:
    explicit KeyInput(Harness& h) : h_(h) {
        if (!h_.context().input) h_.context().input = &own_;
        input_ = h_.context().input;
    }
    ~KeyInput() {
        if (h_.context().input == &own_) h_.context().input = nullptr;
    }
    Input& input() { return *input_; }
    void hold(Key key) { input_->injectKey(key, true); }
    void release(Key key) { input_->injectKey(key, false); }
    /// Runs frames of `dt`; injected keys are seen from the first of them.
    void step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            if (input_ == &own_) own_.beginFrame(dt);
            h_.step(1, dt);
        }
    }

private:
    Harness& h_;
    Input own_;
    Input* input_ = nullptr;
};

} // namespace kestrel::test
