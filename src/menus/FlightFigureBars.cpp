/*
 * Fills the three rows of a plane page from the fleet's figures. onStart loads them and hands show
 * a pointer, or null when the load failed. show looks up Plane and gives setRow a bar fraction and
 * a formatted text for each row.
 */
#include "menus/FlightFigureBars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "menus/FlightFigures.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace {

/// 1250 as "1,250".
std::string grouped(long v) {
    std::string digits = std::to_string(v);
    // Works from the right, so an insertion does not shift the places still to come: 1234567 gets
    // a comma at index 4, then at 1, giving 1,234,567. Stopping above 0 keeps 250 from becoming
    // ",250".
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

void setRow(SceneObject& bars, const char* row, float fraction, const std::string& value) {
    SceneObject* r = bars.findChild(row);
    if (!r) {
        log::warning(std::string("FlightFigureBars on \"") + bars.name() + "\": no row \"" + row + "\"");
        return;
    }
    if (SceneObject* fill = r->findChild("Fill")) {
        Transform& t = fill->transform();
        const Vec3 s = t.localScale();
        // Switched off when empty, so no sliver of it shows.
        t.setLocalScale({std::clamp(fraction, 0.0f, 1.0f), s.y, s.z});
        fill->setActive(fraction > 0.0f);
    }
    if (SceneObject* v = r->findChild("Value"))
        if (auto* text = v->getBehaviour<WorldText>()) text->setText(value);
}

} // namespace

void FlightFigureBars::onStart() {
    const Result<FleetFigures> figures = loadFleetFigures(context().assets);
    // The pointer leads into the local result, so show may use it during the call but must not
    // keep it.
    show(figures.ok() ? &figures.value() : nullptr);
}

void FlightFigureBars::show(const FleetFigures* figures) {
    const PlaneFigures* p = figures ? figures->find(Plane) : nullptr;
    if (figures && !p)
        log::warning("FlightFigureBars: the flight figures have no aeroplane \"" + Plane + "\"");
    if (!p) {
        for (const char* row : {"Speed", "Climb", "Roll"})
            setRow(object(), row, 0.0f, "--");
        return;
    }
    // A non-null p also proves that figures is non-null and that barsFor will find the name.
    const FigureBars bars = figures->barsFor(Plane);
    setRow(object(), "Speed", bars.topSpeed, std::to_string(std::lround(p->topSpeedKnots)) + " KT");
    setRow(object(), "Climb", bars.climb, grouped(std::lround(p->climbFpm)) + " FPM");
    setRow(object(), "Roll", bars.rollRate,
           std::to_string(std::lround(p->rollRateDegreesPerSecond)) + " DEG/S");
}

KESTREL_BEHAVIOUR(FlightFigureBars, "FlightFigureBars",
                  [](auto& t) { t.field("Plane", &FlightFigureBars::Plane); });

} // namespace kestrel
