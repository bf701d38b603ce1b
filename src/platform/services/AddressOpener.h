// Opening a web address outside the game (the maker's store page, in the system's browser or store).
// Only http and https addresses that the build's settings allowed are opened; anything else is
// refused with a log line. Headless, addresses are recorded but not handed to the system.
//
//     opener.allow(settings.storePageAddress);   // when the build's settings are read
//     opener.open(settings.storePageAddress);    // from the more-games button
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class AddressOpener {
  public:
    /// Hands an address to the system; false when the system could not open it.
    using SystemOpen = std::function<bool(const std::string&)>;

    /// `system` null: record only (headless runs and tests).
    explicit AddressOpener(SystemOpen system = {}) : system_(std::move(system)) {}

    /// Adds an address from the build's settings; one that is not an http or https address is
    /// refused with a log line (false).
    bool allow(std::string_view address);
    /// Opens an allowed address; anything else is refused with a log line (false).
    bool open(std::string_view address);

    /// "http://" or "https://" (any case) and a host, with no spaces or control characters.
    static bool isWebAddress(std::string_view address);
    /// SDL's URL opener.
    static bool openWithSdl(const std::string& address);

    const std::vector<std::string>& allowed() const { return allowed_; }
    /// Every address open() accepted, in order.
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    SystemOpen system_;
    std::vector<std::string> allowed_;
    std::vector<std::string> opened_;
};

} // namespace kestrel
