#include "platform/data/JsonText.h"

#include <vector>

namespace kestrel {

namespace {

struct TooDeep {};

// Where the parser is, kept from its events: the key or element index of each open container.
class PathTracker {
public:
    bool onEvent(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
        case E::object_start:
        case E::array_start:
            if (depth >= kMaxJsonDepth) throw TooDeep{};   // reported at this value's own path
            element();
            frames_.push_back({event == E::array_start, {}, 0});
            break;
        case E::key:
            if (!frames_.empty() && parsed.is_string()) frames_.back().key = parsed.get<std::string>();
            break;
        case E::value:
            element();
            break;
        case E::object_end:
        case E::array_end:
            if (!frames_.empty()) frames_.pop_back();
            break;
        }
        return true;
    }

    // The path of the value being read when parsing stopped.
    std::string where() const {
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            // An open container below the top is its parent's latest element; the top's value in
            // reading is the next one.
            const bool top = i + 1 == frames_.size();
            parts.push_back(f.array ? std::to_string(top ? f.count : f.count - 1) : f.key);
        }
        return jsonPathText(parts);
    }

private:
    struct Frame {
        bool array;
        std::string key;
        std::size_t count;
    };
    void element() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
    }
    std::vector<Frame> frames_;
};

} // namespace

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

// Parses again, following the path, to say where the first fault is.
void describeFault(std::string_view text, const std::string& label, std::string& error) {
    PathTracker tracker;
    try {
        nlohmann::json ignored = nlohmann::json::parse(
            text.begin(), text.end(),
            [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
                return tracker.onEvent(depth, event, parsed);
            });
        error = label + ": not valid JSON";
    } catch (const TooDeep&) {
        error = label + ": " + tracker.where() + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                " levels";
    } catch (const nlohmann::json::parse_error& e) {
        error = label + ": not valid JSON (at byte " + std::to_string(e.byte) + "): " + e.what();
    } catch (const nlohmann::json::out_of_range& e) {
        // The parser's only range fault: a number that does not fit a double.
        std::string what = e.what();
        if (what.size() > 100) what = what.substr(0, 96) + "...'";
        error = label + ": " + tracker.where() + ": a number beyond the range of a double (" + what + ")";
    } catch (const nlohmann::json::exception& e) {
        error = label + ": " + tracker.where() + ": " + e.what();
    }
}

} // namespace

bool parseJsonText(std::string_view text, const std::string& label, nlohmann::json& out, std::string& error) {
    // The plain parser is the fast path; only a text that fails is parsed again to find where.
    if (nestingDepth(text, kMaxJsonDepth) <= kMaxJsonDepth) {
        try {
            out = nlohmann::json::parse(text.begin(), text.end());
            return true;
        } catch (const nlohmann::json::exception&) {
        }
    }
    out = nlohmann::json();
    describeFault(text, label, error);
    return false;
}

} // namespace kestrel
