/*
 * Checks which addresses may be opened. An address has to be a web address to be allowed, and has
 * to be allowed before opening hands it to the callback. The callback here only records what it
 * gets, so the test can compare that with the opener's own list.
 */
#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/services/AddressOpener.h"

namespace kestrel {
namespace {

TEST(AddressOpener, OpensOnlyAllowedWebAddresses) {
    LogCapture log;
    std::vector<std::string> handed;
    AddressOpener opener([&](const std::string& a) {
        handed.push_back(a);
        return true;
    });
    const std::string store = "https://store.example/developer?id=42";
    ASSERT_TRUE(opener.allow(store));
    EXPECT_FALSE(opener.allow("file:///etc/passwd"));

    EXPECT_TRUE(opener.open(store));
    EXPECT_FALSE(opener.open("https://elsewhere.example/")) << "not in the build's settings";
    EXPECT_TRUE(log.contains("not in the build's settings"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    // The two refused addresses reached neither the callback nor the opener's list.
    EXPECT_EQ(handed, std::vector<std::string>{store});
    EXPECT_EQ(opener.opened(), std::vector<std::string>{store});
}

TEST(AddressOpener, WebAddressesNeedHttpOrHttpsAndAHost) {
    struct Case {
        const char* address;
        bool web;
    };
    // The scheme is matched without regard to case; an empty host, a space, a line break or a user
    // part before the host makes an address fail.
    for (const Case& c :
         {Case{"https://a.example", true}, Case{"HTTP://a.example/x?y#z", true},
          Case{"http://a.example:8080/", true}, Case{"https://", false}, Case{"https:///path", false},
          Case{"ftp://a.example", false}, Case{"javascript:alert(1)", false},
          Case{"https://a.example/with space", false}, Case{"https://a.example/\n", false},
          Case{"https://user@evil.example", false}, Case{"a.example", false}, Case{"", false}})
        EXPECT_EQ(AddressOpener::isWebAddress(c.address), c.web) << c.address;
}

TEST(AddressOpener, HeadlessRecordsWithoutTheSystem) {
    AddressOpener opener;
    opener.allow("https://store.example/");
    EXPECT_TRUE(opener.open("https://store.example/"));
    EXPECT_EQ(opener.opened().size(), 1u);
}

} // namespace
} // namespace kestrel
