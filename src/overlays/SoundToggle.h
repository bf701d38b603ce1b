// The sound toggle: mute_sprite shows the sound-on or the muted icon and, at every scene start,
// restores the saved choice (the preference "muteon": "true" is muted, anything else is sound on);
// mute, on the pressable toggle, flips the master volume, the icon and the saved choice.
// The icon is drawn by a sprite renderer in the world (menus) or, when the object has none, by its
// screen picture (the level's top bar, a picture that takes presses): the sprite's texture is shown.
#pragma once

#include "platform/data/AssetStore.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

struct Sprite;
class ScreenImage;
class SpriteRenderer;

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class mute_sprite : public Behaviour {
  public:
    /// The sound-on icon.
    Asset<Sprite> sprite1;
    /// The muted icon.
    Asset<Sprite> sprite2;
    /// The icon's own sprite renderer, taken at start.
    SpriteRenderer* spriteRenderer = nullptr;
    /// The icon's screen picture, taken at start when there is no sprite renderer.
    ScreenImage* screenIcon = nullptr;
    /// The instance that started last.
    static inline mute_sprite* mee = nullptr;

    ~mute_sprite() override;
    void onStart() override;
    /// Flips the icon and stores the new choice.
    void ChangeTheDamnSprite();

  private:
    bool shows(const Asset<Sprite>& s) const;
    bool showsNothing() const;
    void show(const Asset<Sprite>& s);
};

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class mute : public Behaviour {
  public:
    void onPressed() override;
};

} // namespace kestrel
