/*
 * Holds RGBA8 pixels in one byte vector and turns image files into such pixels. Loading reads the
 * file's bytes, decodes them with SDL_image, converts them to one byte order and copies the rows
 * in reverse. Resizing, writing a pixel and asking for the editable pixels raise the version, so a
 * change can be noticed by comparing numbers instead of pixels.
 */
#include "platform/render/Texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/data/AssetFile.h"

namespace kestrel {

namespace {
// The counter is atomic, so textures made on different threads still get different ids. Ids start
// at 1.
uint64_t nextTextureId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
// Clamping first makes out-of-range colours saturate instead of wrapping, and the added half
// rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

Texture::Texture() : id_(nextTextureId()) {}

Texture::Texture(int width, int height, Color fill) : id_(nextTextureId()) {
    resize(width, height, fill);
}

void Texture::resize(int width, int height, Color fill) {
    // Negative sizes become 0, which leaves no pixels and makes every later read or write out of
    // range.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
    const uint8_t c[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4)
        std::memcpy(&pixels_[i], c, 4);
    ++version_;
}

void Texture::setPixel(int x, int y, Color c) {
    // A write outside the picture is dropped and leaves the version as it was.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p =
        &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
    ++version_;
}

Color Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const uint8_t* p =
        &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Result<std::shared_ptr<Texture>> Texture::load(const std::filesystem::path& file) {
    const auto read = readAssetFile(file, "texture", AssetLimits::kTextureBytes);
    if (!read) return Error{read.error()};
    const std::string& bytes = read.value();
    // The extension is a hint for the formats that carry no signature, as when loading from the path.
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    SDL_Surface* raw = IMG_LoadTyped_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1,
                                        ext.empty() ? nullptr : ext.c_str());
    if (!raw) {
        return Error{"cannot read image " + file.string() + ": " + IMG_GetError()};
    }
    // The format names a packed 32-bit value; on a little-endian machine its bytes lie in memory
    // as R, G, B, A.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (!rgba) {
        return Error{"cannot convert image " + file.string() + ": " + SDL_GetError()};
    }
    auto tex = std::make_shared<Texture>(rgba->w, rgba->h);
    tex->setName(file.stem().string());
    auto& px = tex->editPixels();
    SDL_LockSurface(rgba);
    const auto rowBytes = static_cast<size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y) {
        // Files store the top row first; GL wants the bottom row first.
        const auto* src = static_cast<const uint8_t*>(rgba->pixels) +
                          static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
        // With 4 rows, file row 0 lands in row 3. The source steps by pitch, which may include
        // padding, while only the pixel bytes are copied.
        std::memcpy(&px[static_cast<size_t>(rgba->h - 1 - y) * rowBytes], src, rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return tex;
}

std::shared_ptr<Texture> Texture::solid(Color color) {
    auto t = std::make_shared<Texture>(1, 1, color);
    t->mipmaps = false;
    return t;
}

} // namespace kestrel
