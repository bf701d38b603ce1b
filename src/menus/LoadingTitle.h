// The loading page's title: names where the page is going, "LEVEL 3" for a level scene ("level3"),
// "CHOOSE YOUR PLANE" for the plane page, nothing for anything else. It writes the text of the
// ScreenTexts on its object and its children (a title and the shadow under it).
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class LoadingTitle : public Behaviour {
  public:
    void onLoad() override;
    /// The title for a destination scene name (compared without regard to letter case).
    static std::string titleFor(const std::string& destination);
};

} // namespace kestrel
