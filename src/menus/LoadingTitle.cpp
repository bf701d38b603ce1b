/*
 * Turns the destination held in Loading::levelName into a title when the page loads; a name that
 * is not recognised blanks the texts.
 */
#include "menus/LoadingTitle.h"

#include <cctype>

#include "gamestate/Loading.h"
#include "math/TextCase.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

std::string LoadingTitle::titleFor(const std::string& destination) {
    const std::string lower = lowerCase(destination);
    if (lower == "truckselection") return "CHOOSE YOUR PLANE";
    // Leaves room for one or two digits: "level10" has 7 characters and passes, while "level" and
    // "level100" do not.
    if (lower.rfind("level", 0) == 0 && lower.size() > 5 && lower.size() <= 7) {
        const std::string number = lower.substr(5);
        for (char c : number)
            if (!std::isdigit(static_cast<unsigned char>(c))) return "";
        // A leading zero is refused, so "level0" and "level03" give no title.
        if (number.front() == '0') return "";
        return "LEVEL " + number;
    }
    return "";
}

void LoadingTitle::onLoad() {
    const std::string title = titleFor(Loading::levelName);
    for (ScreenText* t : object().getBehavioursInChildren<ScreenText>(true))
        t->setText(title);
}

KESTREL_BEHAVIOUR(LoadingTitle, "LoadingTitle", [](auto&) {});

} // namespace kestrel
