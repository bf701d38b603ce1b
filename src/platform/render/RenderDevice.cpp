#include "platform/render/RenderDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/log/Log.h"

namespace kestrel {

void RenderDevice::present() {
    if (!pendingCaptures_.empty()) {
        const ScreenPixels pixels = readScreen();
        for (const auto& file : pendingCaptures_) {
            std::string error;
            if (!writeImageFile(pixels, file, error)) log::error("Screen capture failed: " + error);
        }
        pendingCaptures_.clear();
    }
    swapBuffers();
    lastStats_ = stats_;
    stats_ = {};
    ++frames_;
}

ScreenPixels NullDevice::readScreen() {
    ScreenPixels p;
    p.width = width_;
    p.height = height_;
    p.rgba.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        p.rgba[i] = 255;
    return p;
}

bool writeImageFile(const ScreenPixels& pixels, const std::filesystem::path& file, std::string& error) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() < static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4) {
        error = "no picture to write to " + file.string();
        return false;
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, pixels.width, pixels.height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) {
        error = std::string("cannot make a surface: ") + SDL_GetError();
        return false;
    }
    const auto rowBytes = static_cast<size_t>(pixels.width) * 4;
    SDL_LockSurface(s);
    for (int y = 0; y < pixels.height; ++y) {
        // Screen rows come bottom-up; image files want the top row first.
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                    &pixels.rgba[static_cast<size_t>(pixels.height - 1 - y) * rowBytes], rowBytes);
    }
    SDL_UnlockSurface(s);
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int rc;
    if (ext == ".jpg" || ext == ".jpeg") {
        rc = IMG_SaveJPG(s, file.string().c_str(), 92);
    } else {
        rc = IMG_SavePNG(s, file.string().c_str());
    }
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = "cannot write " + file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

bool readImageFile(const std::filesystem::path& file, ScreenPixels& pixels, std::string& error) {
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    if (!raw) {
        error = "cannot read " + file.string() + ": " + IMG_GetError();
        return false;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (!s) {
        error = std::string("cannot convert: ") + SDL_GetError();
        return false;
    }
    pixels.width = s->w;
    pixels.height = s->h;
    const auto rowBytes = static_cast<size_t>(s->w) * 4;
    pixels.rgba.resize(rowBytes * static_cast<size_t>(s->h));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        std::memcpy(&pixels.rgba[static_cast<size_t>(s->h - 1 - y) * rowBytes],
                    static_cast<const uint8_t*>(s->pixels) +
                        static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                    rowBytes);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

} // namespace kestrel
