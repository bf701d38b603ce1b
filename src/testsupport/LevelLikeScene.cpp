/*
 * Builds a scene with the mix of work a game level gives the renderer: lit terrain, water, a
 * runway, aeroplanes, rings, a projected shadow and on-screen controls. Textures and nearly all
 * geometry are computed from fixed formulas and deterministic noise, so repeated builds agree. One
 * height function shapes both the land mesh and the water's shore map, which keeps the two in
 * step. A small builder creates the objects and counts what it adds, and those counts are the
 * result.
 */
#include "testsupport/LevelLikeScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/data/AssetStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace {

// Small deterministic value noise, enough for grass, sand and ripples.
float hash(int x, int y) {
    // Unsigned arithmetic wraps on overflow, where signed would be undefined, and it accepts
    // negative cell numbers. The last step keeps 16 bits and divides by 65535, giving 0 to 1 with
    // both ends included.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}
float noise(float x, float y) {
    // Floor rather than a plain cast keeps the fraction between 0 and 1 for negative input: -1.8
    // gives cell -2 and fraction 0.2, where a cast would give cell -1.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    // Smoothed weights have zero slope at the cell borders, which hides the grid: a fraction of
    // 0.25 becomes 0.0625 * 2.5 = 0.156.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
    // Bilinear blend of the four corners, multiplied out. With both weights at 1 everything
    // cancels except d.
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}
// Adds octaves of noise, each at twice the frequency and half the strength of the one before. The
// strengths start at 0.5, so the sum stays below 1: four octaves reach at most 0.9375 and three at
// most 0.875. Thresholds in the callers depend on these limits.
float fbm(float x, float y, int octaves, int period) {
    float v = 0, amp = 0.5f, f = 1;
    for (int i = 0; i < octaves; ++i) {
        // Wrapping the lattice keeps the texture seamless when tiled.
        const float p = static_cast<float>(period) * f;
        v += amp * noise(std::fmod(x * f, p), std::fmod(y * f, p));
        amp *= 0.5f;
        f *= 2;
    }
    return v;
}

std::shared_ptr<Texture> makeTexture(int w, int h, const std::function<Color(float, float)>& f) {
    auto t = std::make_shared<Texture>(w, h);
    auto& px = t->editPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampled at pixel centres, so a width of 4 asks for u = 0.125, 0.375, 0.625 and
            // 0.875, never exactly 0 or 1.
            const Color c = f((static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                              (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
            uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            // Adding 0.5 before the cast rounds to the nearest step, so 0.5 is stored as 128. The
            // clamp comes first because a float outside the byte's range must not be cast to it.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return t;
}

Color mix(Color a, Color b, float t) {
    return Color::lerp(a, b, t);
}

std::shared_ptr<Texture> grassTexture() {
    return makeTexture(256, 256, [](float u, float v) {
        const float n = fbm(u * 8, v * 8, 4, 8);
        const float fine = noise(u * 96, v * 96);
        Color c = mix(Color{0.25f, 0.42f, 0.16f, 1}, Color{0.42f, 0.52f, 0.22f, 1}, n);
        // Dry patches appear only where this second noise exceeds 0.62. Three octaves reach at
        // most 0.875, so the blend towards the dry colour stays below 0.64.
        c = mix(c, Color{0.52f, 0.47f, 0.30f, 1}, std::max(0.0f, fbm(u * 4 + 7, v * 4, 3, 4) - 0.62f) * 2.5f);
        // Fine grain varies the brightness by a tenth either way.
        const float k = 0.9f + 0.2f * fine;
        return Color{c.r * k, c.g * k, c.b * k, 1};
    });
}

std::shared_ptr<Texture> runwayTexture() {
    // One texture tile: 30 m of runway, 30 m wide; u across, v along.
    return makeTexture(128, 256, [](float u, float v) {
        const float grain = 0.92f + 0.08f * noise(u * 64, v * 128);
        Color c{0.28f * grain, 0.29f * grain, 0.31f * grain, 1};
        // Across 30 m, each edge line runs from 1.2 to 2.1 m inside its border.
        const bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
        // The centre line is 0.72 m wide. Four dashes fit in a tile of 30 m, each 3.75 m long with
        // a gap of the same length.
        const bool centre = std::fabs(u - 0.5f) < 0.012f && std::fmod(v * 4.0f, 1.0f) < 0.5f;
        if (edge || centre) c = Color{0.92f, 0.92f, 0.88f, 1};
        return c;
    });
}

std::shared_ptr<Texture> waterTexture() {
    return makeTexture(256, 256, [](float u, float v) {
        const float n = fbm(u * 6, v * 6, 4, 6);
        return Color{n, n, n, 1};
    });
}

std::shared_ptr<Texture> buttonTexture(int kind) {
    // A rounded dark square with a light symbol: an arrow in one of four directions, a throttle bar or a
    // ring.
    return makeTexture(64, 64, [kind](float u, float v) {
        // Distance outside an inner square of half-width 0.36; inside that square both parts are
        // zero. Cutting at a distance of 0.12 rounds the corners and leaves the shape reaching
        // 0.48 from the centre, and the outermost 0.03, about two pixels of 64, becomes the
        // border.
        const float dx = std::max(std::fabs(u - 0.5f) - 0.36f, 0.0f),
                    dy = std::max(std::fabs(v - 0.5f) - 0.36f, 0.0f);
        const float corner = std::sqrt(dx * dx + dy * dy);
        if (corner > 0.12f) return Color{0, 0, 0, 0};
        const float border = corner > 0.09f ? 1.0f : 0.0f;
        float x = u - 0.5f, y = v - 0.5f;
        // One arrow test serves four directions by turning the coordinates instead. Kind 0 points
        // towards greater v, 1 towards smaller v, 2 towards smaller u and 3 towards greater u. The
        // comma in the line for kind 2 keeps the negation under the same condition as the swap.
        if (kind == 1) y = -y;
        if (kind == 2) std::swap(x, y), y = -y;
        if (kind == 3) std::swap(x, y);
        bool symbol = false;
        if (kind <= 3)
            symbol = y < 0.22f && y > -0.18f && std::fabs(x) < (0.22f - y) * 0.8f;
        else if (kind == 4)
            symbol = std::fabs(x) < 0.08f && std::fabs(y) < 0.25f;
        else
            symbol = std::fabs(std::sqrt(x * x + y * y) - 0.2f) < 0.05f;
        if (symbol || border > 0) return Color{0.95f, 0.95f, 0.92f, 0.95f};
        return Color{0.08f, 0.10f, 0.14f, 0.55f};
    });
}

float terrainHeight(float x, float z) {
    // Flat around the runway (along z at x = 0), rolling hills further out, under water near the edges.
    const float d = std::sqrt(x * x * 1.6f + z * z * 0.35f);
    // Five octaves stay below 0.97, so hills lie between -18 and about 69. Within 1200 m of the
    // origin the noise coordinates run from -1.8 to 9.8, so the period of 64 never comes into
    // play.
    const float hills = fbm(x * 0.004f + 3, z * 0.004f + 5, 5, 64) * 90.0f - 18.0f;
    // Zero on the level area, rising to full hills at d = 520.
    const float flat = std::clamp((d - 260.0f) / 260.0f, 0.0f, 1.0f);
    // Stays at 1 up to 800 m from the centre, falls to 0 at 1150 m and goes negative beyond,
    // measured on the larger of the two axes so that the coast follows the square.
    const float shore = std::clamp((1150.0f - std::max(std::fabs(x), std::fabs(z))) / 350.0f, -1.0f, 1.0f);
    // Hills fade out as the shore factor nears 0, after which the last term pulls the ground down.
    // At 1200 m the factor is -0.143, so the height is 1 - 3.57 = -2.57, under the water at 0. The
    // floor of -4 keeps inland hollows no deeper than -3.
    return 1.0f + flat * std::max(hills, -4.0f) * std::max(shore, 0.0f) + std::min(shore, 0.0f) * 25.0f;
}

// Adds objects to the scene it refers to and keeps the running counts, so everything meant to be
// counted has to go through it or raise a count by hand. The scene must outlive it.
struct Builder {
    Scene& scene;
    LevelLikeSceneStats stats;

    // With a parent, position and angles are local to it; without one they are world values.
    SceneObject& object(const std::string& name, Vec3 pos, Vec3 euler = {}, SceneObject* parent = nullptr) {
        SceneObject& o = scene.createObject(name, parent);
        if (parent) {
            o.transform().setLocalPosition(pos);
            o.transform().setLocalEulerAngles(euler);
        } else {
            o.transform().setPosition(pos);
            o.transform().setEulerAngles(euler);
        }
        return o;
    }
    MeshRenderer& mesh(SceneObject& o, std::shared_ptr<const Mesh> m, std::shared_ptr<const Material> mat) {
        // Must come before the move below, which leaves m empty. Triangles are counted per object,
        // so a mesh shared by 30 rings counts 30 times.
        stats.triangles += static_cast<size_t>(m->triangleCount());
        o.addBehaviour<MeshFilter>().setSharedMesh(std::move(m));
        auto& r = o.addBehaviour<MeshRenderer>();
        r.setSharedMaterial(std::move(mat));
        return r;
    }
    static std::shared_ptr<Material> lit(Color c, float specular = 0.0f, float gloss = 24.0f) {
        auto m = std::make_shared<Material>(c);
        // With no specular, the gloss argument is ignored and both settings are left untouched on
        // the material.
        if (specular > 0) {
            m->setFloat("_Specular", specular);
            m->setFloat("_Glossiness", gloss);
        }
        return m;
    }
    static std::shared_ptr<const Mesh> share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

    // Builds one aeroplane from simple shapes, nose towards +z. The parts are children of the
    // root, so the root's position and angles carry the whole model, and each aeroplane makes its
    // own meshes and materials.
    void aeroplane(const std::string& name, Vec3 pos, Vec3 euler, Color paint) {
        ++stats.aeroplanes;
        SceneObject& root = object(name, pos, euler);
        auto body = lit(paint, 0.5f, 40.0f);
        auto trim = lit(Color{0.92f, 0.92f, 0.90f, 1}, 0.4f, 40.0f);
        auto dark = lit(Color{0.08f, 0.08f, 0.09f, 1}, 0.2f);
        auto glass = lit(Color{0.12f, 0.20f, 0.28f, 1}, 1.2f, 90.0f);
        // Fuselage lies along z.
        Mesh fus = shapes::capsule(0.55f, 7.0f, 32, 8);
        Mesh fusZ;
        // The turn is baked into the vertices, so the fuselage object itself keeps zero angles.
        // The cowl and the spinner are turned through their objects instead.
        fusZ.append(fus, Mat4::rotation(Quat::euler(90, 0, 0)));
        mesh(object("Fuselage", {0, 0, 0}, {}, &root), share(fusZ), body);
        mesh(object("Canopy", {0, 0.45f, 0.6f}, {}, &root), share(shapes::sphere(0.45f, 20, 10)), glass);
        mesh(object("Wing", {0, -0.1f, 0.4f}, {}, &root), share(shapes::box({9.5f, 0.14f, 1.5f})), trim);
        // The tips round off the wing: it is 9.5 wide and 1.5 deep, so discs of radius 0.75 sit at
        // 4.75 on either side. A change to the wing's size has to be repeated here.
        mesh(object("WingTipL", {-4.75f, -0.1f, 0.4f}, {}, &root), share(shapes::cylinder(0.75f, 0.14f, 24)),
             trim);
        mesh(object("WingTipR", {4.75f, -0.1f, 0.4f}, {}, &root), share(shapes::cylinder(0.75f, 0.14f, 24)),
             trim);
        mesh(object("Stabiliser", {0, 0.1f, -3.0f}, {}, &root), share(shapes::box({3.4f, 0.1f, 0.8f})), trim);
        mesh(object("Fin", {0, 0.75f, -3.0f}, {}, &root), share(shapes::box({0.1f, 1.3f, 0.9f})), body);
        mesh(object("Cowl", {0, 0, 3.3f}, {90, 0, 0}, &root), share(shapes::cylinder(0.58f, 0.6f, 32)), dark);
        mesh(object("Spinner", {0, 0, 3.75f}, {90, 0, 0}, &root), share(shapes::cone(0.2f, 0.4f, 32)), trim);
        mesh(object("Propeller", {0, 0, 3.7f}, {0, 0, 20}, &root), share(shapes::box({2.4f, 0.18f, 0.05f})),
             dark);
        for (float x : {-1.3f, 1.3f}) {
            mesh(object("Strut", {x, -0.65f, 1.0f}, {}, &root), share(shapes::box({0.06f, 0.8f, 0.12f})),
                 dark);
            mesh(object("Wheel", {x, -1.1f, 1.0f}, {0, 0, 90}, &root),
                 share(shapes::torus(0.22f, 0.12f, 20, 8)), dark);
        }
        mesh(object("TailWheel", {0, -0.5f, -3.3f}, {0, 0, 90}, &root),
             share(shapes::torus(0.08f, 0.05f, 16, 8)), dark);
    }
};

} // namespace

// Adds to whatever the scene already holds, so building twice gives two of everything. The scene's
// context must offer the screen, whose size sets the HUD, and the asset store, which supplies the
// shadow material.
LevelLikeSceneStats buildLevelLikeScene(Scene& scene) {
    Builder b{scene, {}};

    SceneObject& env = b.object("Environment", {});
    env.addBehaviour<SceneEnvironment>();

    SceneObject& sun = b.object("Sun", {0, 100, 0}, {42, -35, 0});
    auto& light = sun.addBehaviour<Light>();
    light.color = Color{1.0f, 0.95f, 0.86f, 1};
    light.intensity = 1.05f;

    // Terrain: 2.4 km square, 112 × 112 samples (about 25,000 triangles).
    auto terrain = std::make_shared<Mesh>(shapes::terrain(terrainHeight, 112, 112, 2400, 2400, 24));
    auto grass = std::make_shared<Material>(Color::white());
    grass->setMainTexture(grassTexture());
    // A level's ground has a detail picture near the camera and its water a shore map: so does this.
    grass->setTexture(Material::kDetailTex, makeTexture(128, 128, [](float u, float v) {
                          const float k = 0.35f + 0.3f * noise(u * 64, v * 64);
                          return Color{k, k, k, 1};
                      }));
    grass->setFloat("_DetailScale", 7);
    grass->setFloat("_DetailFade", 260);
    b.mesh(b.object("Terrain", {}), terrain, grass);

    // Water all round, just under the land's edge.
    auto water = std::make_shared<Material>(Color{0.10f, 0.30f, 0.42f, 1});
    water->shader = ShaderKind::Water;
    water->setMainTexture(waterTexture());
    // Drawn after the land, so the depth test skips the water hidden under it.
    water->renderQueue = 1;
    auto shore = makeTexture(256, 256, [](float u, float v) {
        // Depth below the water as 0 to 1, full at 8 m; land above the water gives 0. The bed at
        // the map's edge, 2.57 m down, gives about 0.32.
        const float d = std::clamp(-terrainHeight((u - 0.5f) * 2400, (v - 0.5f) * 2400) / 8.0f, 0.0f, 1.0f);
        return Color{d, d, d, 1};
    });
    // The water plane is 6000 m wide but this map covers only 2400. Clamping carries the edge
    // value outwards, where repeating would print the island's outline again in open water.
    shore->wrap = TextureWrap::Clamp;
    shore->mipmaps = false;
    water->setTexture(Material::kShoreTex, shore);
    // Origin and size must match the area sampled for the shore map, from -1200 to 1200 on both
    // axes, or the shore would slide away from the land.
    water->setFloat("_ShoreMinX", -1200);
    water->setFloat("_ShoreMinZ", -1200);
    water->setFloat("_ShoreSizeX", 2400);
    water->setFloat("_ShoreSizeZ", 2400);
    b.mesh(b.object("Water", {0, 0.0f, 0}), b.share(shapes::plane(6000, 6000, 1, 1)), water);

    // Runway: 900 m by 30 m along z, a hand's width above the flat ground.
    auto runway = std::make_shared<Material>(Color::white());
    runway->setMainTexture(runwayTexture());
    // One tile covers 30 m, so 900 m of runway needs 30 repeats along it and one across.
    runway->setTextureScale({1.0f, 30.0f});
    b.mesh(b.object("Runway", {0, 1.05f, 0}), b.share(shapes::plane(30, 900, 1, 1)), runway);

    const Color paints[] = {{0.80f, 0.12f, 0.10f, 1},
                            {0.95f, 0.75f, 0.10f, 1},
                            {0.15f, 0.35f, 0.75f, 1},
                            {0.20f, 0.55f, 0.25f, 1},
                            {0.92f, 0.92f, 0.90f, 1}};
    b.aeroplane("Plane1", {0, 2.3f, -380}, {-8, 0, 0}, paints[0]);
    b.aeroplane("Plane2", {-40, 60, -200}, {-5, 20, -25}, paints[1]);
    b.aeroplane("Plane3", {70, 90, -80}, {0, -30, 30}, paints[2]);
    b.aeroplane("Plane4", {-120, 140, 150}, {5, 60, 10}, paints[3]);
    b.aeroplane("Plane5", {25, 35, -300}, {-3, 5, -8}, paints[4]);

    // Blob shadow under the aeroplane on the runway.
    SceneObject& blob = b.object("BlobShadow", {0, 12, -380}, {90, 0, 0});
    auto& proj = blob.addBehaviour<Projector>();
    proj.orthographic = true;
    proj.orthographicSize = 4.5f;
    proj.farClipPlane = 20;
    // If the material cannot be loaded, a null one is set and the rest of the scene is still
    // built.
    proj.material = scene.context().assets.load<Material>("materials/effects/blob0.json").valueOr(nullptr);

    // 30 rings on a climbing, curving path ahead.
    auto gold = b.lit(Color{1.0f, 0.78f, 0.15f, 1}, 0.9f, 60.0f);
    // One mesh and one material serve all the rings.
    auto ring = b.share(shapes::torus(4.0f, 0.45f, 24, 8));
    for (int i = 0; i < 30; ++i) {
        const float t = static_cast<float>(i);
        // Each ring is 45 m further along z and 4 m higher, swinging up to 60 m to either side.
        // The first is at (0, 25, -250) and the last at a height of 141 and z = 1055.
        const Vec3 p{std::sin(t * 0.35f) * 60.0f, 25.0f + t * 4.0f, -250.0f + t * 45.0f};
        SceneObject& o = b.object("Ring" + std::to_string(i + 1), p, {90, std::sin(t * 0.35f) * 25.0f, 0});
        o.setTag("Coins");
        b.mesh(o, ring, gold);
        ++b.stats.rings;
    }

    // Placed 18 m behind Plane1 and 9 m to its side, turned back towards it.
    SceneObject& cam = b.object("Main Camera", {9, 6.5f, -398}, {8, -18, 0});
    cam.setTag("MainCamera");
    auto& c = cam.addBehaviour<Camera>();
    c.fieldOfView = 55;
    c.nearClipPlane = 0.3f;
    c.farClipPlane = 3000;

    // HUD: seven buttons and the lever's rod and knob, sized for the screen as the game's controls do.
    const int W = scene.context().screen.width();
    const int H = scene.context().screen.height();
    const struct {
        const char* name;
        float ax, ay;
        int kind;
    } buttons[] = {{"AccelerationKey", 0.80f, 0.05f, 4}, {"UpKey", 0.04f, 0.22f, 0},
                   {"DownKey", 0.04f, 0.05f, 1},         {"LeftKey", 0.58f, 0.05f, 2},
                   {"RightKey", 0.67f, 0.05f, 3},        {"BrakeKey", 0.89f, 0.05f, 5},
                   {"CamerazoomKey", 0.91f, 0.82f, 5}};
    for (const auto& bt : buttons) {
        SceneObject& o = b.object(bt.name, {bt.ax, bt.ay, 0});
        auto& img = o.addBehaviour<ScreenImage>();
        img.texture = buttonTexture(bt.kind);
        // Both sides come from the width, which keeps the buttons square on any screen shape. The
        // division is between integers: 1280 / 15 gives 85 px.
        img.pixelInset = {0, 0, static_cast<float>(W / 15), static_cast<float>(W / 15)};
        ++b.stats.pictures;
    }
    auto& rod = b.object("GearRodKey", {0.876f, 0.48f, 0}).addBehaviour<ScreenImage>();
    rod.color = Color{0.1f, 0.12f, 0.15f, 0.6f};
    rod.pixelInset = {0, 0, static_cast<float>(W / 25), static_cast<float>(W / 5)};
    // Its object sits at the screen's origin, so the inset alone places it, in pixels. At 1280 by
    // 720 that is x 1136.64 and y 482.4, on the rod, which spans about 1121 to 1172 and 346 to
    // 602. Its z of 1 draws it over the rod at 0.
    auto& knob = b.object("GearBox", {0, 0, 1}).addBehaviour<ScreenImage>();
    knob.color = Color{0.95f, 0.7f, 0.15f, 1};
    knob.pixelInset = {static_cast<float>(W) * 0.888f, static_cast<float>(H) * 0.67f,
                       static_cast<float>(W / 40), static_cast<float>(W / 70)};
    // The rod and the knob were made outside the loop that counts the buttons.
    b.stats.pictures += 2;

    const struct {
        const char* name;
        float ax, ay;
        const char* text;
    } texts[] = {{"GUIAirspeed", 0.02f, 0.97f, "Airspeed:92kts"},
                 {"GUIAltitude", 0.02f, 0.92f, "Altitude:1240ft"},
                 {"Counter", 0.5f, 0.97f, "3/6"}};
    for (const auto& t : texts) {
        auto& st = b.object(t.name, {t.ax, t.ay, 2}).addBehaviour<ScreenText>();
        st.text = t.text;
        // Multiplying before dividing keeps the integer result useful: at a width of 640, 34
        // becomes 17, whereas 640 / 1280 on its own would be 0. Small screens stop at 10 px.
        st.fontSize = std::max(10, (std::string(t.name) == "Counter" ? 34 : 20) * W / 1280);
        st.bold = true;
        // Upper anchors hang the text below its point, so labels at 0.97 of the height stay on the
        // screen.
        st.anchor = std::string(t.name) == "Counter" ? TextAnchor::UpperCenter : TextAnchor::UpperLeft;
        ++b.stats.texts;
    }
    return b.stats;
}

} // namespace kestrel
