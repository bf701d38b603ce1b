// Flip-book effects built on AnimationSequence: an animated blob shadow (a projector's material cycled
// through a list), the same kept pointing along the line from its light, and an animated light cookie;
// plus a keyboard-driven sequence that shows its frame as a material texture.
#pragma once

#include <vector>

#include "effects/AnimationSequence.h"
#include "platform/data/AssetStore.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Light;
class Material;
class Projector;
class Texture;

/// Cycles the material of the projector on its own object, one material per frame, looping.
class AnimatedBlobShadow : public Behaviour {
  public:
    std::vector<Asset<Material>> _materials;
    /// Seconds per frame.
    double _animationInterval = 0.0;
    int _numAnimationFrames = 0;
    AnimationSequence _aniSeq;

    void onStart() override;
    void onFrame() override;

  private:
    Projector* m_blobShadowProjector = nullptr;
};

/// As AnimatedBlobShadow for a projector set in scene data, and keeps the projector and its light
/// facing from the light toward the projector.
class AnimatedBlobShadowAlign : public Behaviour {
  public:
    Light* _lightSource = nullptr;
    Projector* _blobShadowProjector = nullptr;
    std::vector<Asset<Material>> _materials;
    double _animationInterval = 0.0;
    int _numAnimationFrames = 0;
    AnimationSequence _aniSeq;

    void onStart() override;
    void onFrame() override;
};

/// Cycles the cookie of the light on its own object, one texture per frame, looping.
class AnimatedLightCookie : public Behaviour {
  public:
    std::vector<Asset<Texture>> _cookieTextures;
    double _animationInterval = 0.0;
    int _numAnimationFrames = 0;
    AnimationSequence _aniSeq;

    void onStart() override;
    void onFrame() override;

  private:
    Light* m_light = nullptr;
};

/// A sequence stepped from the keyboard (Q forward, E backward, once each way) that shows its frame as
/// the "g_diffuseTex" texture of its own renderer's material.
class AnimationSequenceController : public Behaviour {
  public:
    AnimationSequence aniSeq;
    std::vector<Asset<Texture>> textures;
    double animationInterval = 0.0;
    int numAnimationFrames = 0;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
