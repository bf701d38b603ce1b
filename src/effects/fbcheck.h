// An empty marker behaviour that scene data attaches by this name; it does nothing.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// An empty marker; a press on its object does nothing either.
/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class fbcheck : public Behaviour {
  public:
    void onPressed() override {}
};

} // namespace kestrel
