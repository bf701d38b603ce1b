// A picture as RGBA8 pixels kept on the CPU (rows bottom-up, the way GL samples them), with its
// sampling settings. Works headless; the GL renderer uploads it again when its version changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "math/Color.h"
#include "platform/data/AssetStore.h"

namespace kestrel {

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Linear, Nearest };

class Texture {
  public:
    Texture();
    Texture(int width, int height, Color fill = {1, 1, 1, 1});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    /// RGBA8, width × height × 4 bytes, first row is the bottom of the picture.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& editPixels() {
        ++version_;
        return pixels_;
    }
    void resize(int width, int height, Color fill = {0, 0, 0, 0});
    void setPixel(int x, int y, Color c);
    Color pixel(int x, int y) const;

    TextureWrap wrap = TextureWrap::Repeat;
    TextureFilter filter = TextureFilter::Linear;
    bool mipmaps = true;

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }
    void touch() { ++version_; }

    /// Loads a PNG, JPEG or BMP file, or gives a message naming the file.
    static Result<std::shared_ptr<Texture>> load(const std::filesystem::path& file);
    /// A 1×1 texture of one color.
    static std::shared_ptr<Texture> solid(Color color);

  private:
    int width_ = 0, height_ = 0;
    std::string name_;
    std::vector<uint8_t> pixels_;
    uint64_t id_;
    uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<const Texture>;

/// A texture shown as a flat picture in the world, sized by its pixels per metre.
struct Sprite {
    TexturePtr texture;
    /// Texture pixels per metre of the sprite in the world.
    float pixelsPerUnit = 100.0f;
    /// Metres.
    float width() const { return texture ? static_cast<float>(texture->width()) / pixelsPerUnit : 0.0f; }
    float height() const { return texture ? static_cast<float>(texture->height()) / pixelsPerUnit : 0.0f; }
};

/// PNG, JPEG or BMP files.
template <> struct AssetLoader<Texture> {
    static Result<Asset<Texture>> load(const std::filesystem::path& file, AssetStore&);
};
/// An image file as a sprite of 100 pixels per metre.
template <> struct AssetLoader<Sprite> {
    static Result<Asset<Sprite>> load(const std::filesystem::path& file, AssetStore&);
};

} // namespace kestrel
