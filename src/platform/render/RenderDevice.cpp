/*
 * Ends each frame, saves screen captures and converts between image files and pixel buffers. Pixel
 * buffers hold four bytes per pixel, red first, with the bottom row first; both file functions
 * flip the rows, so a picture written as PNG and read back keeps its orientation. A requested
 * capture waits until present, which reads the screen once and writes that picture to each waiting
 * file. Writing goes through an SDL stream backed by memory, and the finished bytes then replace
 * the file in one step.
 */
#include "platform/render/RenderDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "math/TextCase.h"
#include "platform/log/Log.h"
#include "platform/prefs/AtomicFile.h"

namespace kestrel {

// Captures are read before the swap, while the finished frame is still in the back buffer; after
// it the contents can't be relied on. A capture that fails is logged and not retried, and the
// frame carries on. The counters move to lastStats_ and start again from zero for the next frame.
void RenderDevice::present() {
    if (!pendingCaptures_.empty()) {
        const ScreenPixels pixels = readScreen();
        for (const auto& file : pendingCaptures_) {
            if (Status written = writeImageFile(pixels, file); !written.ok())
                log::error("Screen capture to '" + file.string() + "' failed (" + written.error() +
                           "); an earlier picture of that name is kept as it was");
        }
        pendingCaptures_.clear();
    }
    swapBuffers();
    lastStats_ = stats_;
    stats_ = {};
    ++frames_;
}

// Gives an opaque black picture of the device's size: everything is zeroed, then each fourth byte,
// from index 3, is set to 255.
ScreenPixels NullDevice::readScreen() {
    ScreenPixels p;
    p.width = width_;
    p.height = height_;
    p.rgba.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        p.rgba[i] = 255;
    return p;
}

namespace {

// An SDL stream that collects what the image writers write, so that the file itself can be written
// all at once, atomically.
struct MemoryStream {
    std::string bytes;
    std::size_t pos = 0;
};

// Relies on writeImageFile having stored the MemoryStream's address in data1 before a callback can
// run.
MemoryStream& streamOf(SDL_RWops* rw) {
    return *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
}

Sint64 SDLCALL memorySize(SDL_RWops* rw) {
    return static_cast<Sint64>(streamOf(rw).bytes.size());
}

// A position past the end is allowed and changes nothing yet; a later write there fills the gap
// with zeros. Only a position before the start is an error.
Sint64 SDLCALL memorySeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& m = streamOf(rw);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = static_cast<Sint64>(m.pos);
    if (whence == RW_SEEK_END) base = static_cast<Sint64>(m.bytes.size());
    const Sint64 to = base + offset;
    if (to < 0) return SDL_SetError("seek before the start");
    m.pos = static_cast<std::size_t>(to);
    return to;
}

size_t SDLCALL memoryRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    MemoryStream& m = streamOf(rw);
    if (size == 0 || m.pos >= m.bytes.size()) return 0;
    // Only whole items are read: with 10 bytes left and items of 4, two items are copied and the
    // position moves by 8.
    const size_t n = std::min(count, (m.bytes.size() - m.pos) / size);
    std::memcpy(out, m.bytes.data() + m.pos, n * size);
    m.pos += n * size;
    return n;
}

size_t SDLCALL memoryWrite(SDL_RWops* rw, const void* in, size_t size, size_t count) {
    MemoryStream& m = streamOf(rw);
    const size_t n = size * count;
    // Grows only when the write runs past the end, so an encoder that seeks back to patch a header
    // overwrites in place and keeps what follows.
    if (m.pos + n > m.bytes.size()) m.bytes.resize(m.pos + n);
    std::memcpy(m.bytes.data() + m.pos, in, n);
    m.pos += n;
    return count;
}

// Frees the SDL handle alone. The collected bytes belong to writeImageFile and must outlive the
// stream, since they go to disk after it is closed.
int SDLCALL memoryClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

} // namespace

// Returns an error for an empty or too short buffer before anything is allocated. The extension
// picks the format: .jpg and .jpeg give JPEG, anything else PNG.
Status writeImageFile(const ScreenPixels& pixels, const std::filesystem::path& file) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() < static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4) {
        return Error{"no picture to write to " + file.string()};
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, pixels.width, pixels.height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return Error{std::string("cannot make a surface: ") + SDL_GetError()};
    const auto rowBytes = static_cast<size_t>(pixels.width) * 4;
    SDL_LockSurface(s);
    for (int y = 0; y < pixels.height; ++y) {
        // Screen rows come bottom-up; image files want the top row first.
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                    &pixels.rgba[static_cast<size_t>(pixels.height - 1 - y) * rowBytes], rowBytes);
    }
    SDL_UnlockSurface(s);
    const std::string ext = lowerCase(file.extension().string());

    // Encoded in memory first: the file is then replaced in one step (temporary file, flush, rename),
    // so a full disk or a crash leaves the earlier picture whole instead of a truncated one.
    MemoryStream encoded;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(s);
        return Error{std::string("cannot make a stream: ") + SDL_GetError()};
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &encoded;
    rw->size = memorySize;
    rw->seek = memorySeek;
    rw->read = memoryRead;
    rw->write = memoryWrite;
    rw->close = memoryClose;
    int rc;
    if (ext == ".jpg" || ext == ".jpeg") {
        // The argument 1 makes the library close the stream itself, so rw must not be used or
        // freed afterwards; 92 is the JPEG quality.
        rc = IMG_SaveJPG_RW(s, rw, 1, 92);
    } else {
        rc = IMG_SavePNG_RW(s, rw, 1);
    }
    SDL_FreeSurface(s);
    // Empty output counts as a failure even when the encoder reports success, so an existing
    // picture is never replaced by an empty file.
    if (rc != 0 || encoded.bytes.empty()) {
        return Error{"cannot encode the picture for " + file.string() + ": " + IMG_GetError()};
    }
    removeStaleTempFiles(file);
    return writeFileAtomically(file, encoded.bytes);
}

Result<ScreenPixels> readImageFile(const std::filesystem::path& file) {
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    if (!raw) return Error{"cannot read " + file.string() + ": " + IMG_GetError()};
    // Whatever layout the file had is converted to the one ScreenPixels uses. The result is a new
    // surface, so the loaded one can be freed at once, even if the conversion failed.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return Error{std::string("cannot convert: ") + SDL_GetError()};
    ScreenPixels pixels;
    pixels.width = s->w;
    pixels.height = s->h;
    const auto rowBytes = static_cast<size_t>(s->w) * 4;
    pixels.rgba.resize(rowBytes * static_cast<size_t>(s->h));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // A surface row may be padded up to its pitch, so rows are copied one at a time into the
        // tightly packed buffer. With a height of 3, file row 0 lands in row 2.
        std::memcpy(&pixels.rgba[static_cast<size_t>(s->h - 1 - y) * rowBytes],
                    static_cast<const uint8_t*>(s->pixels) +
                        static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                    rowBytes);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return pixels;
}

} // namespace kestrel
