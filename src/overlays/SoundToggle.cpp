/*
 * Turns sound off and on through the master volume, and keeps an icon and a stored preference in
 * step with it. At start the icon object reads the preference and sets volume and icon from it. A
 * press sets the volume from the stored choice, then has the instance registered in mee flip the
 * icon and store the new choice.
 */
#include "overlays/SoundToggle.h"

#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

// Without a store the answer is false, so sound counts as on.
bool savedMuted(const Context& ctx) {
    return ctx.prefs && ctx.prefs->getString("muteon") == "true";
}

void setVolume(const Context& ctx, float volume) {
    ctx.audio.setMasterVolume(volume);
}

} // namespace

mute_sprite::~mute_sprite() {
    // An older instance destroyed after a newer one has started must not unregister the newer one.
    if (mee == this) mee = nullptr;
}

bool mute_sprite::shows(const Asset<Sprite>& s) const {
    if (spriteRenderer) return spriteRenderer->sprite == s;
    // A screen picture holds a texture, not a sprite, so two sprites sharing a texture count as
    // the same here.
    return screenIcon && s && screenIcon->texture == s->texture;
}

bool mute_sprite::showsNothing() const {
    if (spriteRenderer) return !spriteRenderer->sprite;
    return screenIcon && !screenIcon->texture;
}

void mute_sprite::show(const Asset<Sprite>& s) {
    if (spriteRenderer)
        spriteRenderer->setSprite(s);
    else if (screenIcon)
        screenIcon->texture = s ? s->texture : nullptr;
}

void mute_sprite::onStart() {
    const Context& ctx = context();
    mee = this;
    spriteRenderer = object().getBehaviour<SpriteRenderer>();
    if (!spriteRenderer) screenIcon = object().getBehaviour<ScreenImage>();
    if (!spriteRenderer && !screenIcon) return;
    if (showsNothing()) show(sprite1);
    if (savedMuted(ctx)) {
        // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
        log::info("in muteeeeeeeeee");
        setVolume(ctx, 0.0f);
        show(sprite2);
    } else {
        setVolume(ctx, 1.0f);
        log::info("sounddddddddddd");
        show(sprite1);
    }
}

void mute_sprite::ChangeTheDamnSprite() {
    if (!spriteRenderer && !screenIcon) return;
    PrefsStore* prefs = context().prefs;
    // The flip goes by the icon on show, not by the stored value.
    if (shows(sprite1)) {
        if (prefs) prefs->setString("muteon", "true");
        show(sprite2);
    } else {
        if (prefs) prefs->setString("muteon", "false");
        show(sprite1);
    }
}

void mute::onPressed() {
    const Context& ctx = context();
    // Must run before ChangeTheDamnSprite(), which overwrites the value read here: a saved "true"
    // gives volume 1, and only then is "false" stored.
    setVolume(ctx, savedMuted(ctx) ? 1.0f : 0.0f);
    if (mute_sprite::mee) mute_sprite::mee->ChangeTheDamnSprite();
}

KESTREL_BEHAVIOUR(mute_sprite, "mute_sprite", [](auto& t) {
    t.field("sprite1", &mute_sprite::sprite1);
    t.field("sprite2", &mute_sprite::sprite2);
    t.op("ChangeTheDamnSprite", &mute_sprite::ChangeTheDamnSprite);
});

KESTREL_BEHAVIOUR(mute, "mute", [](auto&) {});

} // namespace kestrel
