/*
 * Reads input settings from JSON and writes them back, collecting every fault as text instead of
 * throwing or stopping at the first one. Loading a file passes its text to the parser, which walks
 * the two lists and hands each entry to readAxis() or readButton(); these use the small field
 * readers, and all of them report through one Reporter. Text that cannot be used as a whole, or a
 * list that is missing, falls back to the built-in settings, which come from the same parser run
 * once over the compiled-in text.
 */
#include "platform/input/InputSettings.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

namespace kestrel {

namespace detail {
/// The text of assets/input/input-settings.json, compiled in by the build (ShippedInputSettings.cpp.in).
std::string_view shippedInputSettingsText();
} // namespace detail

namespace {

using nlohmann::json;

// Words for the "got ..." end of a fault message. Signed, unsigned and floating-point numbers are
// separate types in the library, and all of them reach the default case.
std::string describe(const json& v) {
    switch (v.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    case json::value_t::discarded:
        return "nothing";
    default:
        return "a number";
    }
}

// Collects faults with the file name and a JSON-pointer path.
struct Reporter {
    // Both members only refer to the caller's data, so a Reporter must not outlive the file name
    // or the error list it was made with.
    std::string_view file;
    std::vector<std::string>& errors;

    // An empty path stands for the whole document and is shown as "/".
    void fault(const std::string& path, const std::string& what) {
        errors.push_back(std::string(file) + ": " + (path.empty() ? "/" : path) + ": " + what);
    }
};

// Reads a list of code names into `out`. An absent field, or one that is not an array, leaves
// `out` as it was. An array replaces it, and bad items are dropped one by one: ["a", 5, "zz"]
// under /axes/0/positiveKeys gives just Key::A, with faults at /axes/0/positiveKeys/1 and /2.
template <class Code, class FromName>
void readCodes(const json& entry, const char* field, const std::string& path, std::vector<Code>& out,
               FromName fromName, const char* kind, Reporter& r) {
    auto it = entry.find(field);
    if (it == entry.end()) return;
    const std::string here = path + "/" + field;
    if (!it->is_array()) {
        r.fault(here, std::string("expected an array of ") + kind + " names, got " + describe(*it));
        return;
    }
    // Cleared only once the field is known to be an array, so an empty array is a way to say "no
    // codes" while a faulty field changes nothing.
    out.clear();
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& item = (*it)[i];
        const std::string itemPath = here + "/" + std::to_string(i);
        if (!item.is_string()) {
            r.fault(itemPath, std::string("expected a ") + kind + " name, got " + describe(item));
            continue;
        }
        const auto& name = item.get_ref<const std::string&>();
        if (auto code = fromName(name)) {
            out.push_back(*code);
        } else {
            r.fault(itemPath, std::string("unknown ") + kind + " \"" + name + "\"");
        }
    }
}

// Takes only JSON true and false; 0, 1 or "true" is a fault and leaves `out` unchanged.
void readBool(const json& entry, const char* field, const std::string& path, bool& out, Reporter& r) {
    auto it = entry.find(field);
    if (it == entry.end()) return;
    if (it->is_boolean()) {
        out = it->get<bool>();
    } else {
        r.fault(path + "/" + field, "expected true or false, got " + describe(*it));
    }
}

// Reads a number within [lo, hi], or [lo, hi) when `hiInclusive` is false. A value outside is
// reported and dropped, not clamped: a deadZone of 1 is refused and the field keeps what it had.
void readFloat(const json& entry, const char* field, const std::string& path, float& out, float lo, float hi,
               bool hiInclusive, Reporter& r) {
    auto it = entry.find(field);
    if (it == entry.end()) return;
    const std::string here = path + "/" + field;
    std::ostringstream range;
    range << "expected a number from " << lo << (hiInclusive ? " to " : " up to (not including) ") << hi;
    if (!it->is_number()) {
        r.fault(here, range.str() + ", got " + describe(*it));
        return;
    }
    const double v = it->get<double>();
    const bool inRange = std::isfinite(v) && v >= lo && (hiInclusive ? v <= hi : v < hi);
    if (!inRange) {
        std::ostringstream got;
        got << ", got " << v;
        r.fault(here, range.str() + got.str());
        return;
    }
    out = static_cast<float>(v);
}

// Reads the entry's name and claims it in `seen`; false means the caller must skip the entry. The
// name is the one field an entry cannot do without, since any other fault costs just that field.
template <class Settings>
bool readName(const json& entry, const std::string& path, std::set<std::string>& seen, Settings& out,
              const char* kind, Reporter& r) {
    auto it = entry.find("name");
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        r.fault(path + "/name", std::string("expected the ") + kind + "'s name (a non-empty string), got " +
                                    (it == entry.end() ? std::string("nothing") : describe(*it)) +
                                    "; entry skipped");
        return false;
    }
    out.name = it->get<std::string>();
    // insert() reports whether the name was new, so the first entry of a name wins and later ones
    // are skipped. Names are compared exactly: "Fire" and "fire" are two names.
    if (!seen.insert(out.name).second) {
        r.fault(path + "/name",
                std::string("a second ") + kind + " named \"" + out.name + "\"; entry skipped");
        return false;
    }
    return true;
}

// Catches misspelt fields, which would otherwise be ignored without a word because the readers
// treat an absent field as normal. A field added to readAxis() or readButton() must also be added
// to the list passed here, or it is read and still reported as unknown.
void warnUnknownFields(const json& entry, const std::string& path,
                       std::initializer_list<std::string_view> known, Reporter& r) {
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        bool found = false;
        for (std::string_view k : known)
            found = found || k == it.key();
        if (!found) r.fault(path + "/" + it.key(), "unknown field (ignored)");
    }
}

std::optional<AxisSettings> readAxis(const json& entry, const std::string& path, std::set<std::string>& seen,
                                     Reporter& r) {
    if (!entry.is_object()) {
        r.fault(path, "expected an axis (an object), got " + describe(entry) + "; entry skipped");
        return std::nullopt;
    }
    // Fields that are absent or faulty keep the values AxisSettings starts with, not those of the
    // built-in axis of the same name.
    AxisSettings a;
    if (!readName(entry, path, seen, a, "axis", r)) return std::nullopt;
    readCodes(entry, "positiveKeys", path, a.positiveKeys, keyFromName, "key", r);
    readCodes(entry, "negativeKeys", path, a.negativeKeys, keyFromName, "key", r);
    readCodes(entry, "positiveButtons", path, a.positiveButtons, gamepadButtonFromName, "gamepad button", r);
    readCodes(entry, "negativeButtons", path, a.negativeButtons, gamepadButtonFromName, "gamepad button", r);
    if (auto it = entry.find("gamepadAxis"); it != entry.end()) {
        // null is how a file says "no gamepad axis", and it is what inputSettingsToJson() writes
        // for one; it is not a fault.
        if (it->is_null()) {
            a.gamepadAxis.reset();
        } else if (!it->is_string()) {
            r.fault(path + "/gamepadAxis", "expected a gamepad axis name or null, got " + describe(*it));
        } else if (auto ax = gamepadAxisFromName(it->get_ref<const std::string&>())) {
            a.gamepadAxis = *ax;
        } else {
            r.fault(path + "/gamepadAxis", "unknown gamepad axis \"" + it->get<std::string>() +
                                               "\" (expected leftx, lefty, rightx, righty, lefttrigger or "
                                               "righttrigger)");
        }
    }
    readBool(entry, "gamepadAxisInvert", path, a.gamepadAxisInvert, r);
    if (auto it = entry.find("mouseAxis"); it != entry.end()) {
        // Stays empty for a wrong type as well as for an unknown name, so both end in the one
        // fault below. null, "" and "none" all give MouseAxis::None, which is a value and passes.
        std::optional<MouseAxis> m;
        if (it->is_null())
            m = MouseAxis::None;
        else if (it->is_string())
            m = mouseAxisFromName(it->get_ref<const std::string&>());
        if (m)
            a.mouseAxis = *m;
        else
            r.fault(path + "/mouseAxis", "expected \"x\", \"y\", \"wheel\" or null, got " + it->dump());
    }
    // The dead zone must stay below 1, while the two rates may reach their upper limit.
    readFloat(entry, "deadZone", path, a.deadZone, 0.0f, 1.0f, false, r);
    readFloat(entry, "sensitivity", path, a.sensitivity, 0.0f, 1.0e6f, true, r);
    readFloat(entry, "gravity", path, a.gravity, 0.0f, 1.0e6f, true, r);
    readBool(entry, "snap", path, a.snap, r);
    readBool(entry, "invert", path, a.invert, r);
    warnUnknownFields(entry, path,
                      {"name", "positiveKeys", "negativeKeys", "positiveButtons", "negativeButtons",
                       "gamepadAxis", "gamepadAxisInvert", "mouseAxis", "deadZone", "sensitivity", "gravity",
                       "snap", "invert"},
                      r);
    return a;
}

std::optional<ButtonSettings> readButton(const json& entry, const std::string& path,
                                         std::set<std::string>& seen, Reporter& r) {
    if (!entry.is_object()) {
        r.fault(path, "expected a button (an object), got " + describe(entry) + "; entry skipped");
        return std::nullopt;
    }
    ButtonSettings b;
    if (!readName(entry, path, seen, b, "button", r)) return std::nullopt;
    readCodes(entry, "keys", path, b.keys, keyFromName, "key", r);
    readCodes(entry, "gamepadButtons", path, b.gamepadButtons, gamepadButtonFromName, "gamepad button", r);
    warnUnknownFields(entry, path, {"name", "keys", "gamepadButtons"}, r);
    return b;
}

// Rounds to six decimals so that a float does not show its binary error in the file: 0.1f widened
// to double is 0.100000001490..., and comes out as 0.1.
double tidy(float v) {
    return std::round(static_cast<double>(v) * 1.0e6) / 1.0e6;
}

template <class Code, class NameOf> json namesOf(const std::vector<Code>& codes, NameOf nameOf) {
    // Made an array from the start, so that an empty list is written as [] and not as null, which
    // readCodes() would report.
    json out = json::array();
    for (Code c : codes)
        out.push_back(std::string(nameOf(c)));
    return out;
}

// Faulty parts of the text take their value from `defaults`.
InputSettingsParse parseInputSettingsOver(std::string_view jsonText, std::string_view fileName,
                                          const InputSettings& defaults) {
    // `defaults` stands in for the whole document or for a whole list, never for single fields;
    // those fall back to the starting values of their settings struct.
    InputSettingsParse result;
    Reporter r{fileName, result.errors};

    json doc;
    try {
        doc = json::parse(jsonText.begin(), jsonText.end());
    } catch (const json::exception& e) {
        std::string what = e.what();
        // The library's messages begin with a tag such as "[json.exception.parse_error.101] ". It
        // is cut off so that the player reads only the description; a message of another form is
        // kept whole.
        if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        r.fault("", "not valid JSON (" + what + "); using the built-in settings");
        result.settings = defaults;
        return result;
    }
    if (!doc.is_object()) {
        r.fault("", "expected an object with \"axes\" and \"buttons\", got " + describe(doc) +
                        "; using the built-in settings");
        result.settings = defaults;
        return result;
    }

    // Axis and button names share one namespace check each; a missing list keeps the built-in one.
    if (auto it = doc.find("axes"); it == doc.end() || !it->is_array()) {
        r.fault("/axes", "expected an array of axes, got " +
                             (it == doc.end() ? std::string("nothing") : describe(*it)) +
                             "; using the built-in axes");
        result.settings.axes = defaults.axes;
    } else {
        std::set<std::string> seen;
        // The path uses the entry's place in the file. After a skipped entry this differs from its
        // place in the result: if entry 0 is skipped, entry 1 lands at index 0 but is still
        // reported as /axes/1.
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (auto a = readAxis((*it)[i], "/axes/" + std::to_string(i), seen, r))
                result.settings.axes.push_back(std::move(*a));
        }
    }
    if (auto it = doc.find("buttons"); it == doc.end() || !it->is_array()) {
        r.fault("/buttons", "expected an array of buttons, got " +
                                (it == doc.end() ? std::string("nothing") : describe(*it)) +
                                "; using the built-in buttons");
        result.settings.buttons = defaults.buttons;
    } else {
        // A fresh set, so a button may have the same name as an axis.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (auto b = readButton((*it)[i], "/buttons/" + std::to_string(i), seen, r))
                result.settings.buttons.push_back(std::move(*b));
        }
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "axes" && it.key() != "buttons") r.fault("/" + it.key(), "unknown field (ignored)");
    }
    return result;
}

} // namespace

InputSettings InputSettings::defaults() {
    // Read once from the copy of the shipped file the build compiles in; faults in it (there are
    // none: a test reads the same file clean) would leave those parts empty rather than recurse.
    static const InputSettings shipped = [] {
        // The empty fallback is passed directly because parseInputSettings() would call defaults()
        // again while this static is still being initialised.
        InputSettingsParse parsed = parseInputSettingsOver(detail::shippedInputSettingsText(),
                                                           "input/input-settings.json (built in)", {});
        for (const std::string& e : parsed.errors)
            log::error("Input settings: " + e);
        // A member of a local is not moved on return by itself; without std::move the lists would
        // be copied.
        return std::move(parsed.settings);
    }();
    return shipped;
}

// The match is exact, including letter case. The pointer leads into `axes` and goes stale when
// that vector is changed or the settings are destroyed; null means there is no such axis.
const AxisSettings* InputSettings::findAxis(std::string_view name) const {
    for (const AxisSettings& a : axes) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

const ButtonSettings* InputSettings::findButton(std::string_view name) const {
    for (const ButtonSettings& b : buttons) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

InputSettingsParse parseInputSettings(std::string_view jsonText, std::string_view fileName) {
    return parseInputSettingsOver(jsonText, fileName, InputSettings::defaults());
}

// Gives usable settings whatever happens. An unreadable file yields the built-in ones and a single
// error, and an empty file takes the parser's "not valid JSON" path to the same settings.
InputSettingsParse loadInputSettingsFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        InputSettingsParse result;
        result.settings = InputSettings::defaults();
        result.errors.push_back(file.generic_string() + ": cannot be read; using the built-in settings");
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The parser receives only views of these two temporary strings. They live until the call
    // returns, and the errors hold their own copies of the file name.
    return parseInputSettings(text.str(), file.generic_string());
}

// Writes every field, even those at their starting values, under the names readAxis() and
// readButton() look for. A new setting has to be added on both sides, or it is lost when settings
// are saved and loaded again.
std::string inputSettingsToJson(const InputSettings& settings) {
    using ojson = nlohmann::ordered_json;
    // The ordered variant keeps the fields in the order they are set below; the library's plain
    // json would sort them by name and put "deadZone" before "name".
    ojson doc;
    doc["axes"] = ojson::array();
    for (const AxisSettings& a : settings.axes) {
        ojson e;
        e["name"] = a.name;
        e["positiveKeys"] = namesOf(a.positiveKeys, keyName);
        e["negativeKeys"] = namesOf(a.negativeKeys, keyName);
        e["positiveButtons"] = namesOf(a.positiveButtons, gamepadButtonName);
        e["negativeButtons"] = namesOf(a.negativeButtons, gamepadButtonName);
        e["gamepadAxis"] =
            a.gamepadAxis ? ojson(std::string(gamepadAxisName(*a.gamepadAxis))) : ojson(nullptr);
        e["gamepadAxisInvert"] = a.gamepadAxisInvert;
        e["mouseAxis"] =
            a.mouseAxis == MouseAxis::None ? ojson(nullptr) : ojson(std::string(mouseAxisName(a.mouseAxis)));
        e["deadZone"] = tidy(a.deadZone);
        e["sensitivity"] = tidy(a.sensitivity);
        e["gravity"] = tidy(a.gravity);
        e["snap"] = a.snap;
        e["invert"] = a.invert;
        doc["axes"].push_back(std::move(e));
    }
    doc["buttons"] = ojson::array();
    for (const ButtonSettings& b : settings.buttons) {
        ojson e;
        e["name"] = b.name;
        e["keys"] = namesOf(b.keys, keyName);
        e["gamepadButtons"] = namesOf(b.gamepadButtons, gamepadButtonName);
        doc["buttons"].push_back(std::move(e));
    }
    return doc.dump(2) + "\n";
}

} // namespace kestrel
