/*
 * Looks up a material's textures, placements and floats by name; a name never set yields null or a
 * default, and reading does not add an entry.
 */
#include "platform/render/Material.h"

namespace kestrel {

TexturePtr Material::mainTexture() const {
    // An entry that holds null falls through to the main texture, although hasTexture reports it
    // as present.
    if (auto t = texture("g_diffuseTex")) return t;
    return texture(kMainTex);
}

TexturePtr Material::texture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::setTexture(const std::string& name, TexturePtr texture) {
    textures_[name] = std::move(texture);
}

Vec2 Material::textureOffset(const std::string& name) const {
    auto it = placements_.find(name);
    return it == placements_.end() ? Vec2{0, 0} : it->second.offset;
}

void Material::setTextureOffset(const std::string& name, Vec2 offset) {
    // The first use of a name creates its placement with scale 1, 1, so setting only the offset
    // does not shrink the texture.
    placements_[name].offset = offset;
}

Vec2 Material::textureScale(const std::string& name) const {
    auto it = placements_.find(name);
    return it == placements_.end() ? Vec2{1, 1} : it->second.scale;
}

void Material::setTextureScale(const std::string& name, Vec2 scale) {
    placements_[name].scale = scale;
}

float Material::getFloat(const std::string& name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

bool Material::drawsSameAs(const Material& o) const {
    // Maps must hold the same names, so an offset set to 0, 0 differs from one never set.
    return shader == o.shader && blend == o.blend && color.r == o.color.r && color.g == o.color.g &&
           color.b == o.color.b && color.a == o.color.a && doubleSided == o.doubleSided &&
           renderQueue == o.renderQueue && textures_ == o.textures_ && placements_ == o.placements_ &&
           floats_ == o.floats_;
}

} // namespace kestrel
