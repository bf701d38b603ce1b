// The ad service as the rest of the game reaches it: one live instance in GameConfigs::mee, through
// which callers ask for a full-screen ad at a named moment (a placement) or open the maker's store
// page. Until an ad service object exists, mee stays null and callers skip their ad calls.
//   if (GameConfigs::mee) GameConfigs::mee->ShowAd("menu");
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class GameConfigs : public Behaviour {
  public:
    /// The single live instance; null while no ad service object is loaded.
    static inline GameConfigs* mee = nullptr;

    ~GameConfigs() override;
    void onLoad() override;

    /// A full-screen ad for the named moment ("menu", "pause", "levelfail", "levelcomplete", ...).
    /// The outside services are the boundary: without them nothing is shown.
    virtual void ShowAd(const std::string& placement);
    /// Asks the platform to open the maker's store page.
    virtual void ShowMoreGames();
};

} // namespace kestrel
