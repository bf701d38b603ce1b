// Base of the behaviours that put something on the screen (meshes, sprites, lights, projectors,
// texts and pictures). Every frame the Renderer asks each live one to add itself to the frame.
#pragma once

#include <vector>

#include "platform/render/RenderFrame.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Fonts;

/// One screen element waiting to be drawn; elements are drawn by depth (lower first), then in the
/// order they were added.
struct OverlayEntry {
    float depth = 0;
    size_t order = 0;
    size_t first = 0, count = 0; ///< its quads in FrameBuilder::quads
};

/// What a frame is built from: the record the renderer draws, the fonts, and the screen size.
struct FrameBuilder {
    RenderFrame& frame;
    Fonts& fonts;
    float screenWidth = 1280, screenHeight = 720;
    std::vector<OverlayQuad> quads;
    std::vector<OverlayEntry> entries;

    /// Adds quads as one screen element at a depth.
    void addOverlay(float depth, const std::vector<OverlayQuad>& q) {
        entries.push_back({depth, entries.size(), quads.size(), q.size()});
        quads.insert(quads.end(), q.begin(), q.end());
    }
    /// Moves the screen elements into the frame, ordered by depth.
    void finishOverlay();
};

class RenderComponent : public Behaviour {
  public:
    virtual void submit(FrameBuilder& builder) = 0;
};

} // namespace kestrel
