// An aeroplane's flight-test figures on a plane page: three rows under this object, "Speed", "Climb"
// and "Roll", each holding a "Fill" whose local x scale is set to the bar's length (the figure as a
// fraction of the best of the fleet, menus/FlightFigures.h) and a "Value" text showing the figure.
// Without the figures file the bars stay empty, the values read "--" and one warning names the file.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

struct FleetFigures;

class FlightFigureBars : public Behaviour {
  public:
    /// The aeroplane's name in the flight test ("Trainer", "Sports", "Biplane", "Racer", "Twin").
    std::string Plane;

    void onStart() override;
    /// Sets the bars and values from `figures` (null: none to show).
    void show(const FleetFigures* figures);
};

} // namespace kestrel
