// The command line: arguments are the input's lines. Whatever the parser accepts, the program's
// conversions of the checked values must succeed (no exception from stoi/stod, no overflow).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"kestrel"};
    while (!text.empty()) {
        const auto nl = text.find('\n');
        args.emplace_back(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    kestrel::CommandLine cl;
    cl.addEngineOptions();
    const kestrel::Status parsed = cl.parse(args);
    if (!parsed.ok()) {
        const std::string& error = parsed.error();
        if (error.empty() || error.find('\n') != std::string::npos) std::abort(); // one line saying why
        return 0;
    }
    try {
        for (const char* name : {"--width", "--height"})
            if (auto v = cl.value(name)) (void)std::stoi(*v);
        if (auto v = cl.value("--frames")) (void)std::stol(*v);
        for (const char* name : {"--seconds", "--frame-dt"})
            if (auto v = cl.value(name))
                if (!kestrel::CommandLine::parseNumber(*v)) std::abort();
    } catch (...) {
        std::abort(); // an accepted value the program cannot read
    }
    return 0;
}
