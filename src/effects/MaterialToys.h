// Small behaviours that work on their object's own material or draw development aids: a scrolling
// texture, keyboard switches of shader values, a keyboard opacity and light mover, and a line between
// two objects for development views.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class Light;

/// Scrolls the "_MainTex" offset of its own renderer's material along u with game time.
/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class materialmove : public Behaviour {
  public:
    /// Texture-offset units per second.
    float scrollSpeed = 0.2f;

    void onFrame() override;
};

/// Keys Z, X, C, V and B switch the diffuse and specular methods of its own renderer's material
/// (the first pressed key of those, in that order).
/// The name is the type's name in scene data, which is why it is kept as it stands.
class Vosk_LightingMaterialController : public Behaviour {
  public:
    void onFrame() override;
};

/// N and M fade its own renderer's material out and in ("_Opacity", kept in 0..1); V and B move a
/// light along the world's x axis.
/// The name is the type's name in scene data, which is why it is kept as it stands.
class Vosk_ShadowOpacityController : public Behaviour {
  public:
    Light* _movableLight = nullptr;

    void onFrame() override;

    /// Opacity change per second while N or M is held.
    static constexpr float kFadeRate = 0.5f;
    /// Light movement per second while V or B is held, metres.
    static constexpr float kLightSpeed = 8.0f;
};

/// A development line from one object's world position to another's, drawn for one frame at a time.
class DebugLineBetwenObjects : public Behaviour {
  public:
    SceneObject* _objectA = nullptr;
    SceneObject* _objectB = nullptr;

    void onFrame() override;
};

} // namespace kestrel
