/*
 * Reads a layer mask from JSON, either as a 32-bit integer or as a list of layer numbers, and
 * writes the result only after the whole value has passed.
 */
#include "platform/physics/LayerMaskField.h"

#include <cstdint>

#include <nlohmann/json.hpp>

namespace kestrel {

bool FieldTraits<LayerMask>::read(LayerMask& out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        const long long v = j.get<long long>();
        // Accepts signed and unsigned spellings, so -1 and 4294967295 give the same mask.
        if (v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
            return ctx.fail("a layer mask must fit in 32 bits");
        out.bits = static_cast<std::uint32_t>(v); // -1 is every layer
        return true;
    }
    if (j.is_array()) {
        // Collected apart so that a bad entry leaves out untouched. [0, 3] gives 1 | 8 = 9, and an
        // empty list gives no layers.
        LayerMask m = LayerMask::none();
        for (const auto& e : j) {
            if (!e.is_number_integer()) return ctx.fail("expected layer numbers 0 to 31 in the list");
            const int layer = e.get<int>();
            if (layer < 0 || layer >= kLayerCount)
                return ctx.fail("layer " + std::to_string(layer) + " is outside 0 to 31");
            m.bits |= 1u << layer;
        }
        out = m;
        return true;
    }
    return detail::expected(ctx, "a layer mask (an integer or a list of layers)", j);
}

} // namespace kestrel
