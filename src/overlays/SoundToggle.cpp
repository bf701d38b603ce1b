#include "overlays/SoundToggle.h"

#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

namespace {

bool savedMuted(const Context& ctx) {
    return ctx.prefs && ctx.prefs->getString("muteon") == "true";
}

void setVolume(const Context& ctx, float volume) {
    if (ctx.audio) ctx.audio->setMasterVolume(volume);
}

} // namespace

mute_sprite::~mute_sprite() {
    if (mee == this) mee = nullptr;
}

void mute_sprite::onStart() {
    const Context& ctx = context();
    mee = this;
    spriteRenderer = object().getBehaviour<SpriteRenderer>();
    if (!spriteRenderer) return;
    if (!spriteRenderer->sprite) spriteRenderer->setSprite(sprite1);
    if (savedMuted(ctx)) {
        log::info("in muteeeeeeeeee");
        setVolume(ctx, 0.0f);
        spriteRenderer->setSprite(sprite2);
    } else {
        setVolume(ctx, 1.0f);
        log::info("sounddddddddddd");
        spriteRenderer->setSprite(sprite1);
    }
}

void mute_sprite::ChangeTheDamnSprite() {
    if (!spriteRenderer) return;
    PrefsStore* prefs = context().prefs;
    if (spriteRenderer->sprite == sprite1) {
        if (prefs) prefs->setString("muteon", "true");
        spriteRenderer->setSprite(sprite2);
    } else {
        if (prefs) prefs->setString("muteon", "false");
        spriteRenderer->setSprite(sprite1);
    }
}

void mute::onPressed() {
    const Context& ctx = context();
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
