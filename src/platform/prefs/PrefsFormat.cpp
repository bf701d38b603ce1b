// The store's file format:
//   {"version": 1, "values": {"LevelsUnlock1": 3, "muteon": "true"}}
// Integers are JSON integers and strings JSON strings, so the two kinds stay apart. JSON text must be
// valid UTF-8, so an entry whose key or string is not goes into "raw" instead, with those bytes as an
// array of numbers: {"key": [255, 1], "int": 3} or {"key": "k", "string": [200]}.
#include "platform/prefs/PrefsStore.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>

namespace kestrel {

namespace {

using nlohmann::json;

// The lead byte gives the sequence length and the first bits; each continuation byte must look
// like 10xxxxxx and adds six more. For C3 A9, cp starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
// serializePrefs relies on this check to choose between plain JSON text and a byte array.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // C0 and C1 could only begin overlong spellings of ASCII, so starting at C2 spares
        // two-byte sequences a range check after decoding.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid, and this test also keeps s[i + k]
        // in bounds. The subtraction cannot wrap, since i < n here.
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800) and the surrogate range,
        // which UTF-8 may not encode.
        if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        // The lead byte F4 alone still allows too much: F4 90 80 80 decodes to 0x110000, one past
        // the last code point.
        if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        i += len;
    }
    return true;
}

// Goes through unsigned char because a plain char may be signed: byte C8 must come out as 200, not
// -56, or textOrBytes would refuse it when the file is read back.
json bytesOf(std::string_view s) {
    json a = json::array();
    for (char c : s)
        a.push_back(static_cast<unsigned>(static_cast<unsigned char>(c)));
    return a;
}

// A key or string from a "raw" entry: text, or an array of byte values.
std::optional<std::string> textOrBytes(const json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (!j.is_array()) return std::nullopt;
    std::string out;
    out.reserve(j.size());
    for (const json& b : j) {
        // The parser keeps non-negative integers as unsigned, so -1 and 1.0 both fail here. One
        // bad element rejects the whole array, while an empty array is a valid empty string.
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return std::nullopt;
        out.push_back(static_cast<char>(b.get<std::uint64_t>()));
    }
    return out;
}

// The unsigned case must come first, because is_number_integer() is true for unsigned values too
// and a huge one would wrap when read as int64. 3000000000 is above INT_MAX and gives nullopt, as
// does 3.0, which is a float to the parser.
std::optional<int> asInt(const json& j) {
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(v);
        return std::nullopt;
    }
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
    }
    return std::nullopt;
}

// A key as it can be shown in a log line: quoted, with control and non-ASCII characters escaped.
std::string shownKey(std::string_view key) {
    // The replace handler matters for keys from "raw", which may hold invalid UTF-8: the default
    // handler would throw, and parsePrefs must not.
    return json(std::string(key)).dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string describeType(const json& j) {
    // Floats are tested before numbers in general, since is_number() is true for both.
    if (j.is_number_float()) return "a fractional number";
    if (j.is_number()) return "a number";
    std::string name = j.type_name();
    return (name == "array" || name == "object") ? "an " + name : "a " + name;
}

} // namespace

// A fault in the overall structure returns an Error and discards the file, while a fault in a
// single entry only adds a warning and skips that entry. "values" is read before "raw", so a key
// present in both ends up with its "raw" value.
Result<PrefsFileContents> parsePrefs(std::string_view text) {
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, ..." -> "parse error at line 1, ..."
        std::string what = e.what();
        if (auto close = what.find("] ");
            what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            what.erase(0, close + 2);
        return Error{what};
    }
    if (!doc.is_object()) return Error{"the top level is " + describeType(doc) + ", not an object"};

    auto version = doc.find("version");
    if (version == doc.end()) return Error{"there is no \"version\""};
    // asInt also refuses a version written as "1" or 1.0, so those files fail here like one with
    // version 0.
    std::optional<int> v = asInt(*version);
    if (!v || *v < 1) return Error{"\"version\" is not a positive integer"};
    if (*v > kPrefsFormatVersion)
        return Error{"format version " + std::to_string(*v) + " is newer than this game reads (" +
                     std::to_string(kPrefsFormatVersion) + ")"};

    PrefsFileContents out;
    // A missing "values" is no fault: {"version": 1} reads as an empty store.
    if (auto values = doc.find("values"); values != doc.end()) {
        if (!values->is_object()) return Error{"\"values\" is " + describeType(*values) + ", not an object"};
        for (auto it = values->begin(); it != values->end(); ++it) {
            const json& value = it.value();
            if (value.is_string()) {
                out.values.insert_or_assign(it.key(), value.get<std::string>());
            } else if (std::optional<int> i = asInt(value)) {
                out.values.insert_or_assign(it.key(), *i);
            } else {
                // An integer gets this far only when asInt found it outside the int range, so the
                // message speaks of its size and not its type.
                const std::string kind =
                    value.is_number_integer() ? "an integer too large for an int" : describeType(value);
                out.warnings.push_back("key " + shownKey(it.key()) + " holds " + kind +
                                       ", not an integer or a string; ignored");
            }
        }
    }
    if (auto raw = doc.find("raw"); raw != doc.end()) {
        if (!raw->is_array()) return Error{"\"raw\" is " + describeType(*raw) + ", not an array"};
        std::size_t index = 0;
        for (const json& entry : *raw) {
            // The index advances for skipped entries as well, so the number in a warning is the
            // entry's zero-based place in the array.
            const std::string where = "raw entry " + std::to_string(index++);
            std::optional<std::string> key;
            // The contains() test has to come first: reading a missing key through operator[] on a
            // const json is undefined.
            if (entry.is_object() && entry.contains("key")) key = textOrBytes(entry["key"]);
            if (!key) {
                out.warnings.push_back(where + " has no readable \"key\"; ignored");
                continue;
            }
            std::optional<PrefsValue> value;
            // When both are present "int" decides, and an unreadable "int" does not fall back to
            // "string".
            if (entry.contains("int")) {
                if (auto i = asInt(entry["int"])) value = *i;
            } else if (entry.contains("string")) {
                if (auto s = textOrBytes(entry["string"])) value = std::move(*s);
            }
            if (!value) {
                out.warnings.push_back(where + " (key " + shownKey(*key) +
                                       ") has no readable value; ignored");
                continue;
            }
            out.values.insert_or_assign(std::move(*key), std::move(*value));
        }
    }
    return out;
}

// Puts each entry in exactly one of the two sections: "values" when the key and any string are
// valid UTF-8, otherwise "raw". The map and the JSON objects are both sorted by key, so equal
// stores give equal text.
std::string serializePrefs(const PrefsMap& values) {
    json valuesJson = json::object();
    json raw = json::array();
    for (const auto& [key, value] : values) {
        const std::string* text = std::get_if<std::string>(&value);
        const bool keyOk = isValidUtf8(key);
        if (keyOk && (!text || isValidUtf8(*text))) {
            if (text) {
                valuesJson[key] = *text;
            } else {
                valuesJson[key] = std::get<int>(value);
            }
            continue;
        }
        // Only the invalid part becomes bytes; a valid key beside an invalid string stays readable
        // text.
        json entry = json::object();
        entry["key"] = keyOk ? json(key) : bytesOf(key);
        if (text) {
            entry["string"] = isValidUtf8(*text) ? json(*text) : bytesOf(*text);
        } else {
            entry["int"] = std::get<int>(value);
        }
        raw.push_back(std::move(entry));
    }
    json doc = json::object();
    doc["version"] = kPrefsFormatVersion;
    doc["values"] = std::move(valuesJson);
    if (!raw.empty()) doc["raw"] = std::move(raw);
    // dump() throws on invalid UTF-8 by default, which is why such strings had to become number
    // arrays above.
    return doc.dump(2) + "\n";
}

} // namespace kestrel
