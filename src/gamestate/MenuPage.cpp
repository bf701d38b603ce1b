/*
 * Puts the level, plane and level score back to their starting values; totalscore is left alone.
 */
#include "gamestate/MenuPage.h"

#include "platform/scene/Reflect.h"

namespace kestrel {

void MenuPage::onStart() {
    currentLevel = 1;
    lvlcoins = 0.0f;
    lvlscore = 0;
    planenumber = 1;
}

KESTREL_BEHAVIOUR(MenuPage, "MenuPage", [](auto&) {});

} // namespace kestrel
