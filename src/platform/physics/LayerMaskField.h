// Scene data for LayerMask fields: either the mask's value as an integer ("RayCastLayers": 1) or a
// list of layer numbers ("RayCastLayers": [0, 4]). Include it where a behaviour registers such a field.
#pragma once

#include <string>

#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

template <> struct FieldTraits<LayerMask> {
    static std::string name() { return "layer mask"; }
    static bool read(LayerMask& out, const nlohmann::json& j, LoadContext& ctx);
    static std::optional<FieldValue> get(const LayerMask& v) { return FieldValue(static_cast<int>(v.bits)); }
};

} // namespace kestrel
