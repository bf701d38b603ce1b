/*
 * Pauses and mutes on focus loss and undoes each on return, tracking time and sound separately so
 * that one can be held without the other.
 */
#include "platform/engine/FocusPause.h"

#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/time/Clock.h"

namespace kestrel {

void FocusPause::focusLost(Clock& clock, AudioSystem& audio) {
    // A second loss must not save the 0 set here as the scale to restore.
    if (!holdsTime_ && clock.timeScale() > 0.0f) {
        savedTimeScale_ = clock.timeScale();
        clock.setTimeScale(0.0f);
        // Read after our own change, so that only later ones make the counts differ.
        timeScaleChangesAtPause_ = clock.timeScaleChanges();
        holdsTime_ = true;
        log::info("Window in the background: play paused");
    }
    if (!mutedAudio_ && !audio.muted()) {
        audio.setMuted(true);
        mutedAudio_ = true;
    }
}

void FocusPause::focusGained(Clock& clock, AudioSystem& audio) {
    if (holdsTime_) {
        // Any setting since ours (the pause page, a level left) is the game's own and is kept.
        if (clock.timeScaleChanges() == timeScaleChangesAtPause_) {
            clock.setTimeScale(savedTimeScale_);
            log::info("Window in front again: play resumed");
        }
        // Let go even when the scale was not restored, so the next loss can pause again.
        holdsTime_ = false;
    }
    if (mutedAudio_) {
        if (audio.muted()) audio.setMuted(false);
        mutedAudio_ = false;
    }
}

} // namespace kestrel
