// The program's command line: a table of options (flags and options with a value), each with its
// check. The engine's options are declared by addEngineOptions; game tools add their own.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Result.h"

namespace kestrel {

class CommandLine {
  public:
    /// Returns an empty string when the value is acceptable, otherwise why not.
    using Check = std::function<std::string(std::string_view)>;

    void addFlag(std::string name, std::string help);
    void addValue(std::string name, std::string valueName, std::string help, Check check = {});

    /// Parses argv[1..]. A failure says which argument and why, in one line.
    Status parse(int argc, const char* const* argv);
    Status parse(const std::vector<std::string>& args);

    bool has(std::string_view name) const { return values_.count(std::string(name)) != 0; }
    std::optional<std::string> value(std::string_view name) const;
    std::string usage(std::string_view program) const;

    /// A decimal number, or a fraction "A/B" of two ("1/60"); nothing for anything else.
    static std::optional<double> parseNumber(std::string_view v);

    // Checks for common values.
    static std::string checkPositiveInt(std::string_view v);
    static std::string checkNonNegativeNumber(std::string_view v);
    static std::string checkPositiveNumber(std::string_view v);
    static std::string checkNonEmpty(std::string_view v);
    static Check checkOneOf(std::vector<std::string> options);
    static Check checkIntRange(long lo, long hi);

    /// Bounds of --frame-dt, seconds.
    static constexpr double kMinFrameDt = 1e-4;
    static constexpr double kMaxFrameDt = 1.0;

    /// --help, --version, --headless, --scene, --frames, --seconds, --frame-dt, --data-dir, --log-level,
    /// --log-file, --width, --height, --fullscreen.
    void addEngineOptions();

  private:
    struct Option {
        std::string name;
        bool takesValue = false;
        std::string valueName;
        std::string help;
        Check check;
    };
    const Option* find(std::string_view name) const;

    std::vector<Option> options_;
    std::map<std::string, std::string> values_;
};

} // namespace kestrel
