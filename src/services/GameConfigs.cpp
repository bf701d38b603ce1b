/*
 * Keeps the most recently loaded instance in mee; destroying an older one leaves mee alone, and
 * both calls do nothing unless overridden.
 */
#include "services/GameConfigs.h"

#include "platform/scene/Reflect.h"

namespace kestrel {

GameConfigs::~GameConfigs() {
    if (mee == this) mee = nullptr;
}

void GameConfigs::onLoad() {
    mee = this;
}

void GameConfigs::ShowAd(const std::string& /*placement*/) {}

void GameConfigs::ShowMoreGames() {}

KESTREL_BEHAVIOUR(GameConfigs, "GameConfigs",
                  [](auto& t) { t.op("ShowMoreGames", &GameConfigs::ShowMoreGames); });

} // namespace kestrel
