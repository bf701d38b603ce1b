// Letter case of text, for names compared without regard to it (scene and object names, option
// values, file endings). It sits beside the maths because every module may include this folder.
// Letters are changed byte by byte with std::tolower, so only the C locale's letters change.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace kestrel {

inline char lowerCaseChar(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

inline std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerCaseChar(c);
    return out;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerCaseChar(a[i]) != lowerCaseChar(b[i])) return false;
    return true;
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace kestrel
