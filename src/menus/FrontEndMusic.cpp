#include "menus/FrontEndMusic.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

FrontEndMusic::~FrontEndMusic() {
    if (player == this) player = nullptr;
}

void FrontEndMusic::onLoad() {
    if (player || object().parent()) return; // a marker only
    player = this;
    // A game muted in an earlier run starts muted: the title page has no sound icon to say so, and
    // its tune and clicks would play until a page with one opened.
    if (context().prefs && context().prefs->getString("muteon") == "true")
        context().audio.setMasterVolume(0.0f);
    context().scenes.keepAcrossLoads(object());
    AudioSource& s = object().addBehaviour<AudioSource>();
    s.clip = clip;
    s.loop = true;
    s.volume = volume;
    s.dopplerLevel = 0.0f;
    source_ = &s;
}

bool FrontEndMusic::wanted() const {
    const SceneManager& scenes = context().scenes;
    const Scene* scene = scenes.current();
    // The page the player came with has lost it to the kept objects: it still counts until it goes.
    if (scenes.loadCount() == bornAtLoad_) return true;
    return scene && scene->findBehaviour<FrontEndMusic>() != nullptr;
}

bool FrontEndMusic::playing() const {
    return source_ && source_->isPlaying();
}

void FrontEndMusic::onFrame() {
    if (player != this || !source_) return;
    if (bornAtLoad_ < 0) bornAtLoad_ = context().scenes.loadCount();
    const bool want = wanted();
    if (want && !source_->isPlaying()) source_->play();
    if (!want && source_->isPlaying()) source_->stop();
}

KESTREL_BEHAVIOUR(FrontEndMusic, "FrontEndMusic", [](auto& t) {
    t.field("clip", &FrontEndMusic::clip);
    t.field("volume", &FrontEndMusic::volume);
});

} // namespace kestrel
