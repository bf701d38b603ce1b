/*
 * Options are declared first, then parse walks the arguments, looks each one up in the table and
 * runs its check before storing the text. Values stay strings: the checks only accept or refuse,
 * so a caller that needs a number converts it again, for instance with parseNumber. The static
 * checks share the number parsers here and answer with an empty string for yes.
 */
#include "platform/engine/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kestrel {

void CommandLine::addFlag(std::string name, std::string help) {
    options_.push_back(Option{std::move(name), false, {}, std::move(help), {}});
}

void CommandLine::addValue(std::string name, std::string valueName, std::string help, Check check) {
    options_.push_back(
        Option{std::move(name), true, std::move(valueName), std::move(help), std::move(check)});
}

// The first option declared under a name wins. The pointer points into options_, so adding an
// option can invalidate it.
const CommandLine::Option* CommandLine::find(std::string_view name) const {
    for (const auto& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

Status CommandLine::parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to skip the program name; a null entry becomes an empty argument, since a
    // std::string cannot be built from null.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return parse(args);
}

Status CommandLine::parse(const std::vector<std::string>& args) {
    // Each parse starts afresh, but one that fails keeps the values stored before the bad
    // argument.
    values_.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first '=' only, so "--data-dir=a=b" gives the value "a=b". "--scene="
            // gives an empty value, which still counts as given and goes to the check.
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        const Option* opt = find(arg);
        if (!opt) {
            return Error{"unknown option '" + args[i] + "' (see --help)"};
        }
        std::string value;
        if (opt->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, even one starting with "--", and
                // moves i past it so that it is not read as an option.
                value = args[++i];
            } else {
                return Error{"option " + opt->name + " needs a value (" + opt->valueName + ")"};
            }
            if (opt->check) {
                if (std::string why = opt->check(value); !why.empty()) {
                    return Error{"bad value '" + value + "' for " + opt->name + ": " + why};
                }
            }
        } else if (inlineValue) {
            return Error{"option " + opt->name + " takes no value"};
        }
        // A flag stores an empty string, which is enough for has(). A repeated option overwrites
        // the earlier value, so the last one counts.
        values_[opt->name] = value;
    }
    return {};
}

std::optional<std::string> CommandLine::value(std::string_view name) const {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string CommandLine::usage(std::string_view program) const {
    std::string s = "Usage: " + std::string(program) + " [options]\n\nOptions:\n";
    for (const auto& o : options_) {
        std::string left = "  " + o.name + (o.takesValue ? " " + o.valueName : "");
        // Help starts at column 26: "  --seconds S" is 13 characters and gets 13 spaces. A left
        // part of 26 or more keeps its length and gets two spaces.
        if (left.size() < 26)
            left.resize(26, ' ');
        else
            left += "  ";
        s += left + o.help + "\n";
    }
    return s;
}

static bool parseDecimal(std::string_view v, double& out) {
    // Without this an empty string would pass as 0, because strtod stops at once on the
    // terminator.
    if (v.empty()) return false;
    std::string s(v);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole text must be consumed, so "12abc" fails; isfinite turns away "inf", "nan" and
    // overflows such as "1e999". `out` is written even on failure.
    return end && *end == '\0' && std::isfinite(out);
}

std::optional<double> CommandLine::parseNumber(std::string_view v) {
    double out = 0;
    if (parseDecimal(v, out)) return out;
    // A fraction, as frame durations are usually written: "1/60".
    const auto slash = v.find('/');
    // "1/60" gets here because strtod stopped at the slash. The split is at the first slash, so
    // "1/2/3" fails on its denominator "2/3".
    if (slash == std::string_view::npos) return std::nullopt;
    double num = 0, den = 0;
    if (!parseDecimal(v.substr(0, slash), num) || !parseDecimal(v.substr(slash + 1), den) || den == 0)
        return std::nullopt;
    out = num / den;
    // Two finite numbers can still overflow when divided, as 1e300/1e-300 does.
    if (!std::isfinite(out)) return std::nullopt;
    return out;
}

static bool parseDouble(std::string_view v, double& out) {
    const auto n = CommandLine::parseNumber(v);
    if (n) out = *n;
    return n.has_value();
}

std::string CommandLine::checkPositiveInt(std::string_view v) {
    long long n = 0;
    // from_chars takes neither leading spaces nor a plus sign. A number too big for long long sets
    // ec, so it is reported as not whole rather than as too large.
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size()) return "expected a whole number";
    if (n <= 0) return "expected a number greater than 0";
    if (n > 1000000000LL) return "too large";
    return {};
}

std::string CommandLine::checkNonNegativeNumber(std::string_view v) {
    double d = 0;
    if (!parseDouble(v, d)) return "expected a number";
    if (d < 0) return "expected a number of 0 or more";
    if (d > 1e9) return "too large";
    return {};
}

std::string CommandLine::checkPositiveNumber(std::string_view v) {
    double d = 0;
    if (!parseDouble(v, d)) return "expected a number";
    if (d <= 0) return "expected a number greater than 0";
    if (d > 1e9) return "too large";
    return {};
}

std::string CommandLine::checkNonEmpty(std::string_view v) {
    return v.empty() ? "expected a non-empty value" : "";
}

CommandLine::Check CommandLine::checkOneOf(std::vector<std::string> options) {
    // The list is captured by copy, as the check outlives this call inside the option table.
    return [options](std::string_view v) -> std::string {
        for (const auto& o : options)
            if (o == v) return {};
        std::string list;
        for (const auto& o : options)
            list += (list.empty() ? "" : ", ") + o;
        return "expected one of: " + list;
    };
}

// Both ends are included: with 160 and 16384, "160" passes and "159" does not.
CommandLine::Check CommandLine::checkIntRange(long lo, long hi) {
    return [lo, hi](std::string_view v) -> std::string {
        long long n = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || p != v.data() + v.size()) return "expected a whole number";
        if (n < lo || n > hi)
            return "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return {};
    };
}

// The order here is the order of the lines in usage().
void CommandLine::addEngineOptions() {
    addFlag("--help", "show this help and exit");
    addFlag("--version", "show the version and exit");
    addFlag("--headless", "run with no window and no audio device");
    addValue("--scene", "NAME", "start in this scene instead of the build list's first", checkNonEmpty);
    addValue("--frames", "N", "stop after N frames", checkPositiveInt);
    addValue("--seconds", "S", "stop after S seconds of game time", checkPositiveNumber);
    addValue("--frame-dt", "DT", "every frame lasts DT seconds of game time (faster than real time)",
             [](std::string_view v) -> std::string {
                 double d = 0;
                 if (!parseDouble(v, d)) return "expected a number of seconds";
                 // Below the lower bound a float frame duration rounds to nothing (or so little that a
                 // game-time limit is never reached).
                 if (!(d >= kMinFrameDt && d <= kMaxFrameDt))
                     return "expected a frame duration from 0.0001 to 1 s";
                 return {};
             });
    addValue("--replay", "FILE",
             "print the summary of a saved ghost flight (time, targets, speed, height) and exit",
             checkNonEmpty);
    addValue("--data-dir", "DIR", "keep saved progress, settings and screenshots in DIR", checkNonEmpty);
    addValue("--log-level", "LEVEL", "lowest level shown on standard error (default warning)",
             checkOneOf({"info", "warning", "error"}));
    addValue("--log-file", "FILE", "also write the log to FILE", checkNonEmpty);
    addValue("--width", "PIXELS", "window width (default 1280)", checkIntRange(160, 16384));
    addValue("--height", "PIXELS", "window height (default 720)", checkIntRange(120, 16384));
    addFlag("--fullscreen", "start in fullscreen (F11 toggles)");
}

} // namespace kestrel
