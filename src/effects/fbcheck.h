// An empty marker behaviour that scene data attaches by this name; it does nothing.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// An empty marker; a press on its object does nothing either.
class fbcheck : public Behaviour {
  public:
    void onPressed() override {}
};

} // namespace kestrel
