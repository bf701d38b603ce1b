#include "platform/data/JsonText.h"

#include <cstdint>
#include <vector>

namespace kestrel {

std::string jsonPathText(const std::vector<std::string>& parts) {
    if (parts.empty()) return "/";
    constexpr std::size_t kEnds = 8;
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts.size() > 3 * kEnds && i == kEnds) {
            const std::size_t skipped = parts.size() - 2 * kEnds;
            s += "/...(" + std::to_string(skipped) + " levels)...";
            i += skipped - 1;
            continue;
        }
        s += '/';
        s += parts[i];
    }
    return s;
}

namespace {

// Reads a text without building it, following the key or element index of each open container,
// to say where the first fault is. (The library's callback parser cannot serve: it rescans a
// container at the end of each member, which is quadratic in the members.)
class FaultFinder final : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit FaultFinder(const std::string& label) : label_(label) {}

    std::string fault;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        if (!frames_.empty()) frames_.back().key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        if (e.id == 406) {
            // The parser's only range fault: a number that does not fit a double.
            std::string what = e.what();
            if (what.size() > 100) what = what.substr(0, 96) + "...'";
            fault = label_ + ": " + where(true) + ": a number beyond the range of a double (" + what + ")";
        } else {
            fault = label_ + ": not valid JSON (at byte " + std::to_string(position) + "): " + e.what();
        }
        return false;
    }

  private:
    struct Frame {
        bool array;
        std::string key;
        std::size_t count; // elements begun, in an array
    };

    bool value() {
        element();
        return true;
    }
    bool open(bool array) {
        if (frames_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
            fault = label_ + ": " + where(true) + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                    " levels";
            return false;
        }
        element();
        frames_.push_back({array, {}, 0});
        return true;
    }
    bool close() {
        if (!frames_.empty()) frames_.pop_back();
        return true;
    }
    void element() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
    }
    // The path of the value being read: in an array, the element after the last one begun when
    // `pending` (the value has not begun), else the last one.
    std::string where(bool pending) const {
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            const bool top = i + 1 == frames_.size();
            parts.push_back(f.array ? std::to_string(top && pending ? f.count : f.count - 1) : f.key);
        }
        return jsonPathText(parts);
    }

    const std::string& label_;
    std::vector<Frame> frames_;
};

// The deepest nesting of brackets in `text`, outside strings; stops counting past `limit`.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

Result<nlohmann::json> parseJsonText(std::string_view text, const std::string& label) {
    // The plain parser is the fast path (nesting is checked first: the values it builds are walked
    // recursively by copies and dumps); only a text that fails is read again to find where.
    if (nestingDepth(text, kMaxJsonDepth) <= kMaxJsonDepth) {
        try {
            return nlohmann::json::parse(text.begin(), text.end());
        } catch (const nlohmann::json::exception&) {
        }
    }
    FaultFinder finder(label);
    nlohmann::json::sax_parse(text.begin(), text.end(), &finder);
    return Error{finder.fault.empty() ? label + ": not valid JSON" : finder.fault};
}

} // namespace kestrel
