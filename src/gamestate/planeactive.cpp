/*
 * Keeps the scene's aeroplanes in step with the static plane number. The start step fills the five
 * slots by name, and the frame step then works from those slots without searching again. Since the
 * number is read afresh each frame, a change made elsewhere takes effect on the next one.
 */
#include "gamestate/planeactive.h"

#include "gamestate/MenuPage.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace kestrel {

SceneObject* planeactive::plane(int number) const {
    switch (number) {
    case 1:
        return planeactive1;
    case 2:
        return planeactive2;
    case 3:
        return planeactive3;
    case 4:
        return planeactive4;
    case 5:
        return planeactive5;
    default:
        return nullptr;
    }
}

void planeactive::onStart() {
    // Finding by name sees only active objects: the scene must load all five active.
    SceneObject** slots[5] = {&planeactive1, &planeactive2, &planeactive3, &planeactive4, &planeactive5};
    for (int i = 0; i < 5; ++i) {
        *slots[i] = object().scene()->find(kPlaneNames[i]);
        // A missing aeroplane leaves its slot null, and the later loops skip it.
        if (!*slots[i])
            log::warning(std::string("planeactive: no active aeroplane named \"") + kPlaneNames[i] + "\"");
    }
    // This is a separate loop because the searches must be over before any aeroplane is switched
    // off.
    for (int i = 0; i < 5; ++i)
        if (*slots[i]) (*slots[i])->setActive(i == 0);
}

void planeactive::onFrame() {
    const int n = MenuPage::planenumber;
    // Without this return, a number such as 0 would match no slot and the loop below would hide
    // all five.
    if (n < 1 || n > 5) return;
    for (int i = 1; i <= 5; ++i)
        if (SceneObject* p = plane(i); p && i != n) p->setActive(false);
    if (SceneObject* p = plane(n)) {
        p->setActive(true);
        p->setTag("Player");
    }
}

KESTREL_BEHAVIOUR(planeactive, "planeactive", [](auto& t) {
    t.field("planeactive1", &planeactive::planeactive1);
    t.field("planeactive2", &planeactive::planeactive2);
    t.field("planeactive3", &planeactive::planeactive3);
    t.field("planeactive4", &planeactive::planeactive4);
    t.field("planeactive5", &planeactive::planeactive5);
});

} // namespace kestrel
