// The window's icon comes from the assets; a picture that cannot be read is named in a warning and
// the window carries on with the system's icon.
#include "platform/render/Renderer.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(Window, IconFromTheAssetsOrAWarningNamingThePicture) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 64;
    o.height = 64;
    Harness h(o);
    Window* window = h.engine().renderer().window();
    KESTREL_NEEDS_GL(window, "no offscreen GL here");
    struct Case {
        const char* picture;
        bool warned;
    };
    for (const Case c : {Case{"textures/app-icon.png", false}, Case{"textures/no-such-icon.png", true},
                         Case{"buildlist.json", true}}) {
        SCOPED_TRACE(c.picture);
        h.log().clear();
        window->setIcon(h.engine().assets().resolve(c.picture));
        EXPECT_EQ(h.log().count(LogLevel::Warning), c.warned ? 1u : 0u);
        EXPECT_EQ(h.log().contains(c.picture), c.warned);
    }
}

} // namespace
} // namespace kestrel
