// What one frame draws, as plain records: the camera, the environment (sky, ambient, fog), lights,
// projectors, the meshes and the screen-space overlay. The Renderer fills a RenderFrame from the
// scene; a RenderDevice draws it. Positions are world metres; overlay rectangles are screen pixels
// with the origin at the bottom-left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/Color.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec2.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace kestrel {

/// A camera's pose and lens. The camera looks along its rotation's +z.
struct CameraView {
    Vec3 position;
    Quat rotation = Quat::identity();
    bool orthographic = false;
    float fieldOfView = 60.0f;     ///< vertical, degrees
    float orthographicSize = 5.0f; ///< half the visible height, metres
    float nearClip = 0.3f;         ///< metres
    float farClip = 1000.0f;       ///< metres
    float aspect = 16.0f / 9.0f;   ///< width / height

    Mat4 view() const { return Mat4::view(position, rotation); }
    Mat4 projection() const;
    Mat4 viewProjection() const { return projection() * view(); }
};

struct Environment {
    Color skyZenith{0.22f, 0.44f, 0.80f, 1};
    Color skyHorizon{0.72f, 0.83f, 0.93f, 1};
    Color groundHaze{0.55f, 0.60f, 0.62f, 1};
    Color ambient{0.40f, 0.43f, 0.50f, 1};
    bool fog = true;
    Color fogColor{0.72f, 0.83f, 0.93f, 1};
    float fogStart = 150.0f; ///< metres from the camera where fog begins
    float fogEnd = 1800.0f;  ///< metres where it is total
    bool drawSky = true;     ///< false: clear to clearColor instead
    Color clearColor{0, 0, 0, 1};
};

enum class LightType { Directional, Point, Spot };

struct LightDesc {
    LightType type = LightType::Directional;
    Vec3 position;            ///< world
    Vec3 direction{0, -1, 0}; ///< world, where the light shines to
    Color color{1, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    float range = 10.0f;      ///< metres (point and spot)
    float spotAngle = 30.0f;  ///< full cone angle, degrees (spot)
    TexturePtr cookie;        ///< picture the light projects, multiplied into its light
    float cookieSize = 10.0f; ///< metres covered by one cookie tile (directional)
};

struct ProjectorDesc {
    Vec3 position;
    Quat rotation = Quat::identity(); ///< it projects along its +z
    bool orthographic = false;
    float fieldOfView = 30.0f;     ///< degrees
    float orthographicSize = 2.0f; ///< half height, metres
    float aspect = 1.0f;
    float nearClip = 0.1f, farClip = 100.0f;
    std::shared_ptr<const Material> material; ///< its main texture and colour; Multiply darkens, others add
    uint32_t ignoreLayers = 0;                ///< bit per layer that receives nothing
    Mat4 worldToProjectorClip() const;
    Vec3 forward() const { return rotation * Vec3::forward(); }
};

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;
    Mat4 localToWorld;
    int layer = 0;
    /// For merging still parts (see StaticBatches): the group the item belongs to (null: drawn
    /// alone), the part that drew it, its pose in the group and the group's pose in the world.
    const void* group = nullptr;
    const void* part = nullptr;
    Mat4 inGroup{};
    Mat4 groupToWorld{};
};

/// A screen-space rectangle: solid, textured, or one glyph of a text.
struct OverlayQuad {
    float x = 0, y = 0, w = 0, h = 0; ///< pixels, origin bottom-left
    Vec2 uvMin{0, 0}, uvMax{1, 1};
    Color color{1, 1, 1, 1};
    TexturePtr texture; ///< null: solid colour
    /// Clip rectangle in pixels (origin bottom-left); w <= 0 means no clipping.
    float clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    /// Turn of the rectangle about its centre, degrees counter-clockwise on the screen.
    float rotation = 0;
};

/// A line in the world for development views, metres.
struct DebugLine {
    Vec3 from, to;
    Color color{1, 1, 1, 1};
};

struct RenderFrame {
    CameraView camera;
    bool hasCamera = false;
    Environment environment;
    std::vector<LightDesc> lights;
    std::vector<ProjectorDesc> projectors;
    std::vector<DrawItem> items;
    std::vector<DebugLine> lines;
    std::vector<OverlayQuad> overlay; ///< drawn in order after the 3-D view
    float time = 0;                   ///< seconds, for animated shaders (water)

    void clear() {
        hasCamera = false;
        lights.clear();
        projectors.clear();
        items.clear();
        lines.clear();
        overlay.clear();
    }
};

} // namespace kestrel
