/*
 * Turns the first trigger contact with a tagged collider into progress on static counters of
 * LevelTargetmanager and MenuPage, then logs the new coin total.
 */
#include "gamestate/CoinCollection.h"

#include <charconv>

#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {
/// Shortest text that reads back as the same float: 3 for 3.0, 2.5 for 2.5.
std::string floatText(float v) {
    char buf[32];
    // The shortest form of any float fits well within 32 characters, so the conversion cannot run
    // out of room.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
} // namespace

void CoinCollection::onTriggerEnter(Collider& other) {
    // The flag belongs to this object, so another collector still counts its own first contact.
    if (!other.object().compareTag("Coins") || coinhitbool) return;
    coinhitbool = true;
    ++LevelTargetmanager::TargetsFinished;
    MenuPage::lvlscore += 100;
    MenuPage::lvlcoins += 1.0f;
    log::info("hitting Coins................" + floatText(MenuPage::lvlcoins));
}

KESTREL_BEHAVIOUR(CoinCollection, "CoinCollection",
                  [](auto& t) { t.field("coinhitbool", &CoinCollection::coinhitbool); });

} // namespace kestrel
