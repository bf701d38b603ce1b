/*
 * Runs the opening slides and the cloud scrolling of the title, settings and store pages. In each
 * class onStart calls anim once, which passes the page's objects to the shared menus::enterFrom,
 * and onFrame passes the page to menus::scrollPageClouds. The title page also has two tweens, rb
 * and fb, each naming the other as the call to make on completion.
 */
#include "menus/FrontPages.h"

#include "menus/MenuShared.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"
#include "platform/tween/Tweener.h"

namespace kestrel {

// --- Title page ---------------------------------------------------------------------------------

void Menu::onStart() {
    anim();
}

void Menu::onFrame() {
    menus::scrollPageClouds(*this);
}

void Menu::anim() {
    // The sign of the first number picks the side: -15 brings the title and aeroplane in from the
    // left, 15 the buttons from the right.
    menus::enterFrom(title, -15.0f, 0.5f, 0.8f, 0.6f);
    menus::enterFrom(Aeroplane, -15.0f, 0.8f, 0.8f, 1.0f);
    menus::enterFrom(storebtn, 15.0f, 0.8f, 0.8f, 1.4f);
    menus::enterFrom(settingsbtn, 15.0f, 0.8f, 0.8f, 1.6f);
    menus::enterFrom(playbtn, 15.0f, 0.8f, 0.8f, 1.8f);
    menus::enterFrom(moregamesbtn, 15.0f, 0.8f, 0.8f, 2.0f);
}

// anim does not start the bobbing; one call of rb or fb from elsewhere does, and the two then keep
// each other going. A full cycle takes about 1.62 seconds, two moves of 0.8 and two waits of 0.01.
void Menu::rb() {
    // Verbatim log lines here and below, spelling and all: the log contract (and tests reading the log) needs
    // them.
    log::info("klklklkl");
    // With no aeroplane set no tween starts, so nothing calls fb and the loop ends after the log
    // line.
    if (Aeroplane)
        Tweener::moveTo(*Aeroplane, {.y = -1.0f,
                                     .time = 0.8f,
                                     .delay = 0.01f,
                                     .local = true,
                                     .onComplete = "fb",
                                     .onCompleteTarget = &object()});
}

void Menu::fb() {
    // Verbatim log lines here and below, spelling and all: the log contract (and tests reading the log) needs
    // them.
    log::info("jjjj");
    // The completion call goes to this object and not to the aeroplane, because rb is an op of
    // Menu.
    if (Aeroplane)
        Tweener::moveTo(*Aeroplane, {.y = -1.4f,
                                     .time = 0.8f,
                                     .delay = 0.01f,
                                     .local = true,
                                     .onComplete = "rb",
                                     .onCompleteTarget = &object()});
}

// --- Settings page ------------------------------------------------------------------------------

void Settings::onStart() {
    anim();
}

void Settings::onFrame() {
    menus::scrollPageClouds(*this);
}

// The offsets are positive like those of the title page's buttons, so these come in from the right
// as well.
void Settings::anim() {
    menus::enterFrom(homebtn, 15.0f, 0.8f, 0.8f, 0.6f);
    menus::enterFrom(soundbtn, 15.0f, 0.8f, 0.8f, 0.8f);
    menus::enterFrom(moregamesbtn, 15.0f, 0.8f, 0.8f, 1.0f);
}

// --- Store page ---------------------------------------------------------------------------------

void Store::onStart() {
    anim();
}

void Store::onFrame() {
    menus::scrollPageClouds(*this);
}

// The home button is the one object that slides in here, from 10 where the other pages use 15.
void Store::anim() {
    menus::enterFrom(homebtn, 10.0f, 0.8f, 0.8f, 1.6f);
}

KESTREL_BEHAVIOUR(Menu, "Menu", [](auto& t) {
    t.field("Aeroplane", &Menu::Aeroplane);
    t.field("title", &Menu::title);
    t.field("playbtn", &Menu::playbtn);
    t.field("settingsbtn", &Menu::settingsbtn);
    t.field("storebtn", &Menu::storebtn);
    t.field("moregamesbtn", &Menu::moregamesbtn);
    t.field("cloudes1", &Menu::cloudes1);
    t.field("cloudes2", &Menu::cloudes2);
    t.field("cloudes3", &Menu::cloudes3);
    t.field("movementSpeed", &Menu::movementSpeed);
    t.op("anim", &Menu::anim);
    // The tweens reach rb and fb by these names, so renaming an op means changing the matching
    // onComplete string too.
    t.op("rb", &Menu::rb);
    t.op("fb", &Menu::fb);
});

KESTREL_BEHAVIOUR(Settings, "Settings", [](auto& t) {
    t.field("homebtn", &Settings::homebtn);
    t.field("soundbtn", &Settings::soundbtn);
    t.field("moregamesbtn", &Settings::moregamesbtn);
    t.field("cloudes1", &Settings::cloudes1);
    t.field("cloudes2", &Settings::cloudes2);
    t.field("cloudes3", &Settings::cloudes3);
    // The default here and on the store page is 0.06, three times the title page's 0.02.
    t.field("movementSpeed", &Settings::movementSpeed);
    t.op("anim", &Settings::anim);
});

KESTREL_BEHAVIOUR(Store, "Store", [](auto& t) {
    t.field("homebtn", &Store::homebtn);
    t.field("cloudes1", &Store::cloudes1);
    t.field("cloudes2", &Store::cloudes2);
    t.field("cloudes3", &Store::cloudes3);
    t.field("movementSpeed", &Store::movementSpeed);
    t.op("anim", &Store::anim);
});

} // namespace kestrel
