// An empty marker behaviour that scene data attaches by this name; it does nothing.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// An empty marker.
/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class bar : public Behaviour {};

} // namespace kestrel
