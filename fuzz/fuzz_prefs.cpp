// The preferences file reader: any bytes give values or one error, and whatever it accepts writes
// back to a text that reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/prefs/PrefsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = kestrel::parsePrefs(text);
    if (!parsed.ok()) return 0;
    const auto again = kestrel::parsePrefs(kestrel::serializePrefs(parsed.value().values));
    if (!again.ok() || again.value().values != parsed.value().values) std::abort();
    return 0;
}
