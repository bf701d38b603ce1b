// An empty marker behaviour that scene data attaches by this name; it does nothing.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// An empty marker.
class bar : public Behaviour {};

} // namespace kestrel
