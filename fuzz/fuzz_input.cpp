// The input-settings reader: any bytes give settings (defaults where faulty) with the faults listed,
// and the settings it produces write back to a file that reads back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/input/InputSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = kestrel::parseInputSettings(text, "fuzz.json");
    const auto again =
        kestrel::parseInputSettings(kestrel::inputSettingsToJson(parsed.settings), "again.json");
    if (!again.ok() || !(again.settings == parsed.settings)) std::abort();
    return 0;
}
