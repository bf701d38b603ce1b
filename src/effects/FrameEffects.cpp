/*
 * The three looping effects follow one pattern: onStart checks the list length and starts the
 * sequence, and onFrame advances it and then applies the entry at the new index. The
 * keyboard-driven controller shares the stepping and lookup but starts idle and does not loop.
 * Each behaviour owns its sequence, so equal effects on different objects run independently. List
 * entries are reached through frameEntry, which turns an index outside the list into null, and a
 * null leaves the current picture in place.
 */
#include "effects/FrameEffects.h"

#include <string>

#include "effects/Align.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"

namespace kestrel {

namespace {

// Direction is not set here, so the sequence keeps its default of forward. An interval of 0, the
// default of these behaviours, makes Update step on every call.
void startLooping(AnimationSequence& seq, double interval, int frames) {
    seq.SetAnimationInterval(interval);
    seq.SetNumAnimationFrames(frames);
    seq.SetAnimating(true);
    seq.SetLooping(true);
}

// The frame's entry of a list, or null when scene data gave fewer entries than frames.
template <class T> const T* frameEntry(const std::vector<T>& list, const AnimationSequence& seq) {
    const int i = seq.GetCurrAnimationIndex();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // value.
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

// A list shorter than its frame count would leave frames blank; say so once, naming the object.
template <class T>
void checkLength(const Behaviour& b, const char* type, const char* field, const std::vector<T>& list,
                 int frames) {
    // The frames > 0 test comes first because a negative count cast to size_t would exceed any
    // list size. With 3 entries for 5 frames the warning appears, and indices 3 and 4 keep showing
    // entry 2.
    if (frames > 0 && list.size() < static_cast<size_t>(frames))
        log::warning(std::string(type) + " on \"" + b.object().name() + "\": " + field + " has " +
                     std::to_string(list.size()) + " entries for " + std::to_string(frames) +
                     " frames; the missing frames keep the last picture");
}

double frameTime(const Behaviour& b) {
    return b.context().clock.deltaTime();
}

} // namespace

void AnimatedBlobShadow::onStart() {
    // Looked up once and kept; when it is missing, the sequence is never started and onFrame
    // returns at once.
    m_blobShadowProjector = object().getBehaviour<Projector>();
    if (!m_blobShadowProjector) {
        log::error("AlignWith: missing Projector component");
        return;
    }
    checkLength(*this, "AnimatedBlobShadow", "_materials", _materials, _numAnimationFrames);
    startLooping(_aniSeq, _animationInterval, _numAnimationFrames);
}

void AnimatedBlobShadow::onFrame() {
    if (!m_blobShadowProjector) return;
    // Advancing before the lookup shows a new index in the same frame. With an interval of 0.1 and
    // frames of 0.04 s, the elapsed time runs 0.04, 0.08, 0.12, so the third call steps.
    _aniSeq.Update(frameTime(*this));
    if (const auto* m = frameEntry(_materials, _aniSeq)) m_blobShadowProjector->setMaterial(*m);
}

// Unlike the effects that look up their own component, this one starts its sequence even with a
// reference missing; onFrame then holds it still until both are set.
void AnimatedBlobShadowAlign::onStart() {
    if (!_lightSource) log::error("AlignWith: invalid light source");
    if (!_blobShadowProjector) log::error("AlignWith: invalid blob shadow projector");
    checkLength(*this, "AnimatedBlobShadowAlign", "_materials", _materials, _numAnimationFrames);
    startLooping(_aniSeq, _animationInterval, _numAnimationFrames);
}

void AnimatedBlobShadowAlign::onFrame() {
    // One error line per frame while a reference is missing, the light's first.
    if (!_lightSource) {
        log::error("AlignWith: invalid light source");
        return;
    }
    if (!_blobShadowProjector) {
        log::error("AlignWith: invalid blob shadow projector");
        return;
    }
    _aniSeq.Update(frameTime(*this));
    if (const auto* m = frameEntry(_materials, _aniSeq)) _blobShadowProjector->setMaterial(*m);
    // Repeated every frame because either object may have moved. It also overwrites the rotation
    // of the light's object, so a rotation given to the light elsewhere does not last.
    Align::AlignBothUsingPosition(&_blobShadowProjector->object(), &_lightSource->object());
}

void AnimatedLightCookie::onStart() {
    m_light = object().getBehaviour<Light>();
    if (!m_light) {
        log::error("AlignWith: missing Light component");
        return;
    }
    checkLength(*this, "AnimatedLightCookie", "_cookieTextures", _cookieTextures, _numAnimationFrames);
    // Reached only when a light was found, so the sequence stays off without one.
    startLooping(_aniSeq, _animationInterval, _numAnimationFrames);
}

void AnimatedLightCookie::onFrame() {
    if (!m_light) return;
    _aniSeq.Update(frameTime(*this));
    if (const auto* t = frameEntry(_cookieTextures, _aniSeq)) m_light->setCookie(*t);
}

// Animation is left switched off, so frame 0 stays up until a key is pressed.
void AnimationSequenceController::onStart() {
    aniSeq.SetAnimationInterval(animationInterval);
    aniSeq.SetNumAnimationFrames(numAnimationFrames);
    aniSeq.SetLooping(false);
}

void AnimationSequenceController::onFrame() {
    const Input& input = context().input;
    if (input.keyDown(Key::Q)) {
        log::info("animate forward");
        // Index and elapsed time are kept, so a key pressed midway reverses the run from the
        // current frame. Pressing Q on the last frame only runs out one interval and stops again.
        aniSeq.SetAnimating(true);
        aniSeq.SetAnimatingForward(true);
    }
    // Tested second: with both keys down in one frame, E wins.
    if (input.keyDown(Key::E)) {
        log::info("animate backward");
        aniSeq.SetAnimating(true);
        aniSeq.SetAnimatingForward(false);
    }
    aniSeq.Update(frameTime(*this));
    // Placed after Update, so the sequence still counts when there is nothing to show.
    if (textures.empty() || numAnimationFrames <= 0) return;
    // Looked up each frame, unlike the projector and light above, which are kept from onStart.
    MeshRenderer* r = object().getBehaviour<MeshRenderer>();
    const auto* t = frameEntry(textures, aniSeq);
    if (r && t) r->material().setTexture("g_diffuseTex", *t);
}

KESTREL_BEHAVIOUR(AnimatedBlobShadow, "AnimatedBlobShadow", [](auto& t) {
    t.field("_materials", &AnimatedBlobShadow::_materials);
    t.field("_animationInterval", &AnimatedBlobShadow::_animationInterval);
    t.field("_numAnimationFrames", &AnimatedBlobShadow::_numAnimationFrames);
});
KESTREL_BEHAVIOUR(AnimatedBlobShadowAlign, "AnimatedBlobShadowAlign", [](auto& t) {
    t.field("_lightSource", &AnimatedBlobShadowAlign::_lightSource);
    t.field("_blobShadowProjector", &AnimatedBlobShadowAlign::_blobShadowProjector);
    t.field("_materials", &AnimatedBlobShadowAlign::_materials);
    t.field("_animationInterval", &AnimatedBlobShadowAlign::_animationInterval);
    t.field("_numAnimationFrames", &AnimatedBlobShadowAlign::_numAnimationFrames);
});
KESTREL_BEHAVIOUR(AnimatedLightCookie, "AnimatedLightCookie", [](auto& t) {
    t.field("_cookieTextures", &AnimatedLightCookie::_cookieTextures);
    t.field("_animationInterval", &AnimatedLightCookie::_animationInterval);
    t.field("_numAnimationFrames", &AnimatedLightCookie::_numAnimationFrames);
});
KESTREL_BEHAVIOUR(AnimationSequenceController, "AnimationSequenceController", [](auto& t) {
    t.field("textures", &AnimationSequenceController::textures);
    t.field("animationInterval", &AnimationSequenceController::animationInterval);
    t.field("numAnimationFrames", &AnimationSequenceController::numAnimationFrames);
});

} // namespace kestrel
