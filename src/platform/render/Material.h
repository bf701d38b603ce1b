// How a surface is shaded: a shader kind, a color, named textures with offset and scale, and named
// floats that the shaders read ("_Opacity", "_Glossiness", ...). The main texture is the one named
// "_MainTex"; "g_diffuseTex", when set, replaces it. Plain data, so it works headless.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "math/Color.h"
#include "math/Vec2.h"
#include "platform/data/AssetStore.h"
#include "platform/render/Texture.h"

namespace kestrel {

enum class ShaderKind {
    Lit,      ///< per-pixel lighting, fog, projectors
    Unlit,    ///< color × texture, fog only
    Water,    ///< lit with a strong sun glint and two scrolling layers of its texture
    Multiply, ///< for projectors: darkens what it falls on by the texture's alpha × color alpha
    Additive, ///< adds color × texture (glows, light cookies drawn as geometry)
};

enum class BlendMode { Opaque, Transparent, Additive };

class Material {
  public:
    static constexpr const char* kMainTex = "_MainTex";
    /// Lit: a tiling picture over the main texture near the camera, placed in world x and z
    /// ("_DetailScale" metres per repeat, faded out by "_DetailFade" metres, "_DetailStrength" 0 to 1).
    static constexpr const char* kDetailTex = "_DetailTex";
    /// Water: the depth of the ground under the surface over world x and z (red 0 at the waterline),
    /// covering "_ShoreMinX", "_ShoreMinZ" to that plus "_ShoreSizeX", "_ShoreSizeZ" (metres).
    static constexpr const char* kShoreTex = "_ShoreTex";

    Material() = default;
    explicit Material(Color color) : color(color) {}

    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    BlendMode blend = BlendMode::Opaque;
    Color color{1, 1, 1, 1};
    /// Draw both faces (leaves, thin panels).
    bool doubleSided = false;
    /// Later queues draw later; transparent materials draw after opaque ones regardless.
    int renderQueue = 0;

    /// The texture the shader samples ("g_diffuseTex" if set, else "_MainTex"), or null.
    TexturePtr mainTexture() const;
    void setMainTexture(TexturePtr texture) { setTexture(kMainTex, std::move(texture)); }

    TexturePtr texture(const std::string& name) const;
    void setTexture(const std::string& name, TexturePtr texture);
    bool hasTexture(const std::string& name) const { return textures_.count(name) != 0; }

    /// Offset and scale of a named texture's coordinates (default offset 0, scale 1).
    Vec2 textureOffset(const std::string& name = kMainTex) const;
    void setTextureOffset(const std::string& name, Vec2 offset);
    void setTextureOffset(Vec2 offset) { setTextureOffset(kMainTex, offset); }
    Vec2 textureScale(const std::string& name = kMainTex) const;
    void setTextureScale(const std::string& name, Vec2 scale);
    void setTextureScale(Vec2 scale) { setTextureScale(kMainTex, scale); }

    /// Named float; 0 when never set, or the given fallback.
    float getFloat(const std::string& name, float fallback = 0.0f) const;
    void setFloat(const std::string& name, float value) { floats_[name] = value; }
    bool hasFloat(const std::string& name) const { return floats_.count(name) != 0; }

    /// True when both draw alike: every field, texture (the same picture), placement and float
    /// equal. Surfaces whose materials draw alike may be drawn together. A new field must be
    /// compared here too.
    bool drawsSameAs(const Material& other) const;

    /// Alpha actually used: color alpha × "_Opacity" (1 when unset).
    float opacity() const { return color.a * getFloat("_Opacity", 1.0f); }
    bool isTransparent() const { return blend != BlendMode::Opaque || opacity() < 0.999f; }

  private:
    struct Placement {
        Vec2 offset{0, 0};
        Vec2 scale{1, 1};
        bool operator==(const Placement& o) const {
            return offset.x == o.offset.x && offset.y == o.offset.y && scale.x == o.scale.x &&
                   scale.y == o.scale.y;
        }
    };
    std::map<std::string, TexturePtr> textures_;
    std::map<std::string, Placement> placements_;
    std::map<std::string, float> floats_;
};

using MaterialPtr = std::shared_ptr<Material>;

/// A material file (JSON):
///   {"shader": "Lit", "blend": "Opaque", "color": [r, g, b, a] or "#rrggbb", "texture": "textures/x.png",
///    "textures": {"name": "path"}, "offset": [u, v], "scale": [u, v], "floats": {"_Opacity": 1},
///    "doubleSided": false, "renderQueue": 0}
/// Every key is optional. shader: Lit, Unlit, Water, Multiply, Additive; blend: Opaque, Transparent,
/// Additive.
template <> struct AssetLoader<Material> {
    static Result<Asset<Material>> load(const std::filesystem::path& file, AssetStore& assets);
};

} // namespace kestrel
