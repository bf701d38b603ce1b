/*
 * Fills one text badge per level tile, for levels 1 to 10, with nothing, a time, or a medal name
 * and a time. A single refresh does all the work, once at start and again when the registered
 * "refresh" op is called. It keeps no state between passes, so each one reflects the stored
 * records and the plane selected at that moment.
 */
#include "menus/LevelMedalBadges.h"

#include <string>

#include "gamestate/LevelRecords.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "menus/MenuShared.h"
#include "platform/scene/Context.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace {

Color medalColor(records::Medal medal) {
    switch (medal) {
    case records::Medal::Gold:
        return {1.0f, 0.84f, 0.25f, 1.0f};
    case records::Medal::Silver:
        return {0.86f, 0.89f, 0.94f, 1.0f};
    case records::Medal::Bronze:
        return {0.93f, 0.62f, 0.38f, 1.0f};
    case records::Medal::None:
        break;
    }
    return {1, 1, 1, 1};
}

} // namespace

void LevelMedalBadges::onStart() {
    refresh();
}

void LevelMedalBadges::refresh() {
    const Context& ctx = context();
    if (!Tiles || !ctx.prefs) return;
    const int unlocked = menus::storedUnlockedLevel(ctx);
    const int plane = MenuPage::planenumber;
    auto table = records::medalTable(ctx.assets);
    for (int level = 1; level <= 10; ++level) {
        SceneObject* tile = Tiles->findChild("level" + std::to_string(level));
        SceneObject* badge = tile ? tile->findChild("Medal") : nullptr;
        WorldText* text = badge ? badge->getBehaviour<WorldText>() : nullptr;
        if (!text) continue;
        const double best = records::bestTime(*ctx.prefs, level, plane);
        // A negative best time stands for no recorded run. The text is cleared rather than left
        // alone, because an earlier refresh may have written a result there for another plane.
        if (!progress::levelOpen(unlocked, level) || best < 0.0) {
            text->setText("");
            continue;
        }
        // Without a medal table the best time still shows, in white and with no medal name.
        const records::Medal medal = table ? table->medal(level, plane, best) : records::Medal::None;
        const std::string time = records::formatTime(best);
        text->setText(medal == records::Medal::None ? time
                                                    : std::string(records::medalName(medal)) + " " + time);
        text->color = medalColor(medal);
    }
}

KESTREL_BEHAVIOUR(LevelMedalBadges, "LevelMedalBadges", [](auto& t) {
    t.field("Tiles", &LevelMedalBadges::Tiles);
    t.op("refresh", &LevelMedalBadges::refresh);
});

} // namespace kestrel
