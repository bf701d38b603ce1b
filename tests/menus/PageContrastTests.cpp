// Every text of the front-end pages reads against what is behind it: a contrast ratio of at least
// 4.5:1 (relative luminance of sRGB colours) with the face it is printed on (a button, a tile), the
// board it stands in front of, or, over the open sky, the shadow it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

float linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float luminance(Color c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrast(Color a, Color b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST(PageContrast, RatioOfKnownPairs) {
    struct Case {
        Color a, b;
        float ratio;
    };
    for (const Case& c : {Case{{1, 1, 1, 1}, {0, 0, 0, 1}, 21.0f}, Case{{1, 1, 1, 1}, {1, 1, 1, 1}, 1.0f},
                          // White on mid grey #777777: just under the 4.5 line.
                          Case{{1, 1, 1, 1}, {0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1}, 4.48f}})
        EXPECT_NEAR(contrast(c.a, c.b), c.ratio, 0.02f);
}

void eachObject(SceneObject* o, const std::function<void(SceneObject*)>& fn) {
    fn(o);
    for (SceneObject* c : o->children())
        eachObject(c, fn);
}

/// The colours a board shows inside its rim: its texture's inner pixels tinted by its material.
std::vector<Color> boardColours(const MeshRenderer& board) {
    std::vector<Color> out;
    const auto material = board.drawnMaterial();
    const TexturePtr tex = material ? material->mainTexture() : nullptr;
    if (!tex) return out;
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 4; ++i) {
            Color c = tex->pixel(tex->width() * (i + 1) / 7, tex->height() * (j + 1) / 7);
            out.push_back({c.r * material->color.r, c.g * material->color.g, c.b * material->color.b, 1});
        }
    return out;
}

struct Background {
    std::string what;
    std::vector<Color> colours;
};

/// What a text is read against: the face of the nearest ancestor drawn with a mesh, else its own
/// shadow, else a board behind it (its position inside the board's quad, seen along the board's
/// normal); empty when it sits on the open sky without a shadow.
Background backgroundOf(Scene& scene, SceneObject* textObject) {
    for (SceneObject* p = textObject->parent(); p; p = p->parent())
        if (auto* r = p->getBehaviour<MeshRenderer>(); r && r->drawnMaterial())
            return {"the face of " + p->name(), {r->drawnMaterial()->color}};
    if (SceneObject* shadow = textObject->findChild("Shadow"))
        if (auto* t = shadow->getBehaviour<WorldText>()) return {"its shadow", {t->color}};
    Background found;
    for (SceneObject* root : scene.roots())
        eachObject(root, [&](SceneObject* o) {
            auto* r = o->getBehaviour<MeshRenderer>();
            auto* f = o->getBehaviour<MeshFilter>();
            if (!r || !f || !found.colours.empty()) return;
            const auto material = r->drawnMaterial();
            if (!material || !material->mainTexture() || material->mainTexture()->name() != "board") return;
            const Vec3 local =
                o->transform().worldToLocal().multiplyPoint3x4(textObject->transform().position());
            if (std::abs(local.x) < 0.45f * f->size.x && std::abs(local.y) < 0.45f * f->size.y && local.z < 0)
                found = {"the board " + o->name(), boardColours(*r)};
        });
    return found;
}

TEST(PageContrast, EveryPageTextReadsAgainstItsBackground) {
    for (const char* page : {"Menu", "Selectlevel", "TruckSelection", "Settings", "Store", "LevelComplete",
                             "LevelFail", "Gamewins", "Menu3D"}) {
        SCOPED_TRACE(page);
        resetGameState();
        Harness h;
        ASSERT_TRUE(h.loadScene(page)) << h.lastError();
        h.step(2); // starts ran: locks and greyed tiles follow the stored progress (none: all locked)
        int checked = 0;
        for (SceneObject* root : h.scene()->roots())
            eachObject(root, [&](SceneObject* o) {
                auto* t = o->getBehaviour<WorldText>();
                if (!t || o->name() == "Shadow") return;
                SCOPED_TRACE(o->name() + " \"" + t->text + "\"");
                const Background bg = backgroundOf(*h.scene(), o);
                ASSERT_FALSE(bg.colours.empty()) << "stands over the open sky without a shadow";
                for (const Color& c : bg.colours)
                    EXPECT_GE(contrast(t->color, c), 4.5f) << "against " << bg.what;
                ++checked;
            });
        EXPECT_GT(checked, 0);
    }
}

} // namespace
} // namespace kestrel::test
