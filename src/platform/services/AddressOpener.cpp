/*
 * Decides which web addresses may leave the game and hands them to the system. allow() fills a
 * list of exact strings, and open() repeats the shape test and then looks in that list, so allow()
 * has to come first. An accepted address is recorded before the system callback runs, and without
 * a callback recording is all that happens.
 */
#include "platform/services/AddressOpener.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>

#include "math/TextCase.h"
#include "platform/log/Log.h"

namespace kestrel {

bool AddressOpener::isWebAddress(std::string_view a) {
    auto startsWith = [&](std::string_view prefix) { return startsWithIgnoringCase(a, prefix); };
    size_t rest;
    if (startsWith("https://"))
        rest = 8;
    else if (startsWith("http://"))
        rest = 7;
    else
        return false;
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
    // characters without the cast.
    for (char c : a)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    // A host must follow the scheme.
    const std::string_view host = a.substr(rest, a.find_first_of("/?#", rest) - rest);
    return !host.empty() && host.front() != '.' && host.find('@') == std::string_view::npos;
}

bool AddressOpener::openWithSdl(const std::string& address) {
    return SDL_OpenURL(address.c_str()) == 0;
}

bool AddressOpener::allow(std::string_view address) {
    if (!isWebAddress(address)) {
        log::warning("Address not allowed (not an http or https address): \"" + std::string(address) + "\"");
        return false;
    }
    if (std::find(allowed_.begin(), allowed_.end(), address) == allowed_.end())
        allowed_.emplace_back(address);
    return true;
}

bool AddressOpener::open(std::string_view address) {
    if (!isWebAddress(address)) {
        log::warning("Address refused (not an http or https address): \"" + std::string(address) + "\"");
        return false;
    }
    if (std::find(allowed_.begin(), allowed_.end(), address) == allowed_.end()) {
        log::warning("Address refused (not in the build's settings): \"" + std::string(address) + "\"");
        return false;
    }
    opened_.emplace_back(address);
    if (!system_) return true;
    if (!system_(std::string(address))) {
        log::warning("The system could not open \"" + std::string(address) + "\": " + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace kestrel
