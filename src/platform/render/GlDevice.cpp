/*
 * Draws a RenderFrame with OpenGL and keeps the GPU copies of the meshes and textures it needs.
 * create() runs init() to build programs, samplers and buffers; render() then draws opaque
 * surfaces, sky, transparent surfaces and debug lines into a target, resolves or smooths that into
 * the window, and lays the overlay on top. Meshes, textures and surface shaders are made at first
 * use and cached: a changed version number triggers a new upload, and collectGarbage() frees
 * copies whose owner is gone. The passes share GL state, so each relies on texture unit 0 being
 * active and on earlier passes restoring depth writes, scissor, culling and depth range.
 */
#include "platform/render/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/log/Log.h"
#include "platform/render/GlShaders.h"
#include "platform/render/OverlayRuns.h"
#include "platform/render/Window.h"

namespace kestrel {

namespace {

// A mesh's vertices as the bound array buffer holds them: position, normal, texture coordinate.
void pointAtMeshVertices() {
    // Eight floats make a vertex of 32 bytes, with the normal at byte 12 and the texture
    // coordinate at byte 24; this must match the order in which meshFor() fills the buffer. The
    // caller binds the vertex array and then the vertex buffer first, because each pointer call
    // records the buffer bound at that moment.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
}

// Compiles one shader stage. Success returns a shader the caller must delete; failure deletes it
// here, puts the driver's log (cut to 2047 characters) into `error` and returns 0, which is never
// a valid shader name.
unsigned compile(GLenum type, const char* source, std::string& error) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two sources and returns its name, or 0 with the reason in `error`. Each
// way out releases what was made up to then, so a caller has nothing to clean up after a failure.
unsigned link(const char* vs, const char* fs, std::string& error) {
    const unsigned v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const unsigned f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked by this call; it goes away together with the program.
    // Deleting here means that glDeleteProgram later frees all three.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

std::array<float, 9> normalMatrix(const Mat4& model) {
    // Inverse transpose of the upper 3×3, so normals stay perpendicular under non-uniform scale.
    const Mat4 inv = model.inverse();
    // The uniform expects nine floats column by column. Column c, row r of the transpose is
    // element (c, r) of the inverse, so reading inv(c, r) transposes on the way. For a scale of
    // (2, 1, 1) the first entry becomes 0.5, which tilts normals back against the stretch.
    std::array<float, 9> n{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            n[static_cast<size_t>(c * 3 + r)] = inv(c, r);
    return n;
}

// The six planes that bound what a world-to-clip matrix keeps, each with its normal pointing
// inwards. Serves for the camera's view and equally for the volume of a projector, since both are
// given by such a matrix.
struct Frustum {
    std::array<Vec4, 6> planes;
    explicit Frustum(const Mat4& vp) {
        auto row = [&](int r) { return Vec4{vp(r, 0), vp(r, 1), vp(r, 2), vp(r, 3)}; };
        const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        auto add = [](Vec4 a, Vec4 b, float s) {
            return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
        };
        // A point is inside when -w <= x, y, z <= w. The left side, x + w >= 0, is row 3 plus row
        // 0 applied to the point, and the right side, w - x >= 0, is row 3 minus row 0; the same
        // goes for y and z.
        planes = {add(r3, r0, 1),  add(r3, r0, -1), add(r3, r1, 1),
                  add(r3, r1, -1), add(r3, r2, 1),  add(r3, r2, -1)};
        // Scaling each plane to a unit normal makes its value a distance in world units, which
        // sphereVisible() needs in order to compare it with a radius. A plane without a direction
        // is left as it is, to avoid dividing by zero.
        for (auto& p : planes) {
            const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (l > 0) p = {p.x / l, p.y / l, p.z / l, p.w / l};
        }
    }
    // Rejects a sphere once it lies wholly beyond a single plane: with radius 2, a centre 3 units
    // outside is rejected and one 1.5 units outside is kept. A sphere near a corner can pass
    // although it misses the volume, so the answer errs towards drawing.
    bool sphereVisible(Vec3 c, float r) const {
        for (const auto& p : planes)
            if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
        return true;
    }
};

// Determinant of the upper 3 × 3 part. Callers use its sign: it is negative when the transform
// mirrors, as a scale of (-1, 1, 1) does with -1, and then the triangles' winding turns round.
float determinant3(const Mat4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The length of the longest transformed axis, by which a bounding sphere's radius has to grow. A
// rotation combined with scales of 1, 3 and 2 gives 3.
float maxScale(const Mat4& m) {
    auto col = [&](int c) { return std::sqrt(m(0, c) * m(0, c) + m(1, c) * m(1, c) + m(2, c) * m(2, c)); };
    return std::max({col(0), col(1), col(2)});
}

// A location of -1 means the uniform is not active in this shader variant, which is normal when a
// feature is compiled out, so it is skipped. The matrix goes over untransposed, so its 16 floats
// must lie column by column.
void uniformMat4(int loc, const Mat4& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}
void uniform3(int loc, Vec3 v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
// Sends a colour without its alpha; `s` scales the three channels, which is how the sun's
// intensity gets into its colour.
void uniformRgb(int loc, Color c, float s = 1.0f) {
    if (loc >= 0) glUniform3f(loc, c.r * s, c.g * s, c.b * s);
}

// The number is compiled into the shader as MODE and also fills the low three bits of the feature
// key, so it has to stay below 8 and agree with the shader source. A kind outside the list counts
// as lit.
int modeOf(ShaderKind k) {
    switch (k) {
    case ShaderKind::Lit:
        return 0;
    case ShaderKind::Unlit:
        return 1;
    case ShaderKind::Water:
        return 2;
    case ShaderKind::Multiply:
        return 3;
    case ShaderKind::Additive:
        return 4;
    }
    return 0;
}

/// The next mipmap level of an RGBA8 picture: each texel the mean of a 2 × 2 block (the last row or
/// column of an odd size is dropped). Made on the CPU: a software GL would draw each level through
/// a shader it first has to compile, which is most of a window's first frame.
std::vector<uint8_t> halve(const uint8_t* src, int w, int h, int& nw, int& nh) {
    // Neither side falls below 1, so a 4 × 1 picture goes to 2 × 1 and then 1 × 1.
    nw = std::max(1, w / 2);
    nh = std::max(1, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
    for (int y = 0; y < nh; ++y) {
        // The clamp matters for a side of 1: row 2 * 0 + 1 would lie past the picture, so row 0 is
        // read twice and the mean stays right.
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint8_t* a =
                src + (static_cast<size_t>(y0) * static_cast<size_t>(w) + static_cast<size_t>(x0)) * 4;
            const uint8_t* b =
                src + (static_cast<size_t>(y0) * static_cast<size_t>(w) + static_cast<size_t>(x1)) * 4;
            const uint8_t* c =
                src + (static_cast<size_t>(y1) * static_cast<size_t>(w) + static_cast<size_t>(x0)) * 4;
            const uint8_t* d =
                src + (static_cast<size_t>(y1) * static_cast<size_t>(w) + static_cast<size_t>(x1)) * 4;
            uint8_t* o =
                &out[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4];
            // Adding 2 before dividing by 4 rounds to nearest: 0, 0, 1 and 1 give 1 where plain
            // division would give 0. The sum is an int and peaks at 1022, so four texels of 255
            // still give 255.
            for (int k = 0; k < 4; ++k)
                o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return out;
}

/// World-to-eye matrix of a light at `position` shining along `direction`.
Mat4 lightView(Vec3 position, Vec3 direction) {
    // A look rotation needs an up vector that is not parallel to its direction. Within about 8
    // degrees of the vertical (|y| above 0.99) the world's forward axis takes over, so a light
    // shining straight down still gets a proper view.
    const Vec3 d = direction.normalized();
    const Vec3 up = std::fabs(d.y) > 0.99f ? Vec3::forward() : Vec3::up();
    return Mat4::view(position, Quat::lookRotation(d, up));
}

/// Surfaces of at least this many triangles that a projector reaches only in part are drawn in two
/// parts (see drawItems).
constexpr int kSplitTriangles = 64;
/// Opaque surfaces of at least this many triangles draw patch by patch (see drawItems).
constexpr int kClusterTriangles = 1024;

/// The indices of a mesh's triangles reordered: first those not wholly outside one side of the
/// volume of one of the projectors in `mask` (their count in `reached`), then the rest. The volumes
/// are given as world-to-clip matrices; indices past the vertices are dropped.
void splitByProjectors(const Mesh& mesh, const Mat4& localToWorld, uint32_t mask,
                       const std::array<Mat4, glsl::kMaxProjectors>& worldToClip, std::vector<uint32_t>& out,
                       size_t& reached) {
    // Classifies each vertex once per projector, then sorts triangles by their three corners'
    // bits. drawItems() draws the first `reached` indices with the projectors and the remainder
    // without them.
    const auto& p = mesh.positions();
    const auto& idx = mesh.indices();
    // Per vertex and projector, which sides of the volume it lies beyond (six bits).
    std::vector<uint32_t> outside(p.size(), 0);
    // Projectors in the mask take consecutive groups of six bits, whatever their own numbers are.
    // A 32-bit word has room for five such groups, which limits how many projectors this can
    // handle.
    int shift = 0;
    for (int i = 0; i < glsl::kMaxProjectors; ++i) {
        if (!(mask & (1u << i))) continue;
        // Both transforms go into one matrix up front, so each vertex needs four dot products and
        // no trip through world space.
        const Mat4 m = worldToClip[static_cast<size_t>(i)] * localToWorld;
        const Vec4 r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
        for (size_t v = 0; v < p.size(); ++v) {
            const Vec3 q = p[v];
            auto dot = [&](const Vec4& r) { return r.x * q.x + r.y * q.y + r.z * q.z + r.w; };
            const float x = dot(r0), y = dot(r1), z = dot(r2), w = dot(r3);
            // Comparing with w instead of dividing by it also works behind a projector's eye,
            // where w is negative: x = 0 with w = -1 sets both the left and the right bit.
            const uint32_t bits = (x < -w ? 1u : 0u) | (x > w ? 2u : 0u) | (y < -w ? 4u : 0u) |
                                  (y > w ? 8u : 0u) | (z < -w ? 16u : 0u) | (z > w ? 32u : 0u);
            outside[v] |= bits << shift;
        }
        shift += 6;
    }
    out.clear();
    out.reserve(idx.size());
    std::vector<uint32_t> rest;
    rest.reserve(idx.size());
    // Indices are taken in threes; one or two left over at the end are ignored, as meshFor() does
    // when it fills the mesh's own index buffer.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        if (a >= p.size() || b >= p.size() || c >= p.size()) continue;
        // A bit survives the AND only when all three corners are beyond that side. Corners with
        // bits 1, 5 and 1 leave 1, so the triangle misses the volume; corners with 1, 2 and 1
        // leave 0 and count as reached, even if the triangle happens to pass by a corner of the
        // volume.
        const uint32_t common = outside[a] & outside[b] & outside[c];
        // Reached when, for some projector, no side has all three corners beyond it.
        bool reaches = false;
        for (int k = 0; k < shift; k += 6)
            if (((common >> k) & 63u) == 0) reaches = true;
        (reaches ? out : rest).insert((reaches ? out : rest).end(), {a, b, c});
    }
    // A count of indices, not triangles, and a multiple of three. It doubles as the offset at
    // which the unreached part starts.
    reached = out.size();
    out.insert(out.end(), rest.begin(), rest.end());
}

/// Window pixels (x, y, w, h) that the parts of a mesh's triangles inside a projector's volume can
/// cover; the whole window when part of them lies at or behind the eye, empty (w 0) when none is
/// inside.
std::array<int, 4> reachedRect(const Mesh& mesh, const Mat4& localToWorld, const Mat4& worldToVolume,
                               const Mat4& viewProj, int width, int height) {
    // Clips each triangle against the projector's volume, projects what is left with the camera's
    // matrix and keeps a running box in screen coordinates from -1 to 1.
    const auto& p = mesh.positions();
    const auto& idx = mesh.indices();
    // The box starts inside out, so the first point sets it. The flag `any` tells a real box from
    // an untouched one.
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    bool any = false;
    // A corner in both spaces: the volume's clip coordinates decide where an edge is cut, and the
    // world position is what the camera then projects.
    struct V {
        Vec4 clip; // in the volume
        Vec3 world;
    };
    auto toVolume = [&](Vec3 world) {
        const Vec4 r0 = worldToVolume.row(0), r1 = worldToVolume.row(1), r2 = worldToVolume.row(2),
                   r3 = worldToVolume.row(3);
        auto dot = [&](const Vec4& r) { return r.x * world.x + r.y * world.y + r.z * world.z + r.w; };
        return Vec4{dot(r0), dot(r1), dot(r2), dot(r3)};
    };
    // Swapped after each clipping side and reused for each triangle, so their memory is allocated
    // a few times and not per triangle.
    std::vector<V> poly, next;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        if (idx[t] >= p.size() || idx[t + 1] >= p.size() || idx[t + 2] >= p.size()) continue;
        poly.clear();
        for (size_t k = 0; k < 3; ++k) {
            const Vec3 w = localToWorld.multiplyPoint3x4(p[idx[t + k]]);
            poly.push_back({toVolume(w), w});
        }
        // Clipped against the six sides (-w <= x, y, z <= w), linear in world space.
        for (int side = 0; side < 6 && !poly.empty(); ++side) {
            // Signed amount by which a point is inside a side, before any division: sides 0 and 1
            // test w + x and w - x, sides 2 and 3 do the same with y, and sides 4 and 5 with z.
            auto dist = [&](const Vec4& c) {
                const float a = side / 2 == 0 ? c.x : side / 2 == 1 ? c.y : c.z;
                return side % 2 == 0 ? c.w + a : c.w - a;
            };
            next.clear();
            // Walks the polygon's edges: an inside corner is kept, and an edge that changes sides
            // adds its crossing point. When all corners are outside, `next` stays empty and the
            // loop over the sides ends early.
            for (size_t k = 0; k < poly.size(); ++k) {
                const V& a = poly[k];
                const V& b = poly[(k + 1) % poly.size()];
                const float da = dist(a.clip), db = dist(b.clip);
                if (da >= 0) next.push_back(a);
                if ((da >= 0) != (db >= 0)) {
                    // The signs differ here, so the divisor cannot be zero. With da = 3 and db =
                    // -1 the cut lies at 0.75 of the edge. Clip coordinates before division are
                    // linear in the world position, so one fraction serves for both.
                    const float f = da / (da - db);
                    next.push_back(
                        {Vec4{a.clip.x + (b.clip.x - a.clip.x) * f, a.clip.y + (b.clip.y - a.clip.y) * f,
                              a.clip.z + (b.clip.z - a.clip.z) * f, a.clip.w + (b.clip.w - a.clip.w) * f},
                         a.world + (b.world - a.world) * f});
                }
            }
            poly.swap(next);
        }
        for (const V& v : poly) {
            const Vec4 r0 = viewProj.row(0), r1 = viewProj.row(1), r3 = viewProj.row(3);
            auto dot = [&](const Vec4& r) {
                return r.x * v.world.x + r.y * v.world.y + r.z * v.world.z + r.w;
            };
            const float w = dot(r3);
            // At or behind the camera's eye the division by w gives no usable screen position, so
            // the answer falls back to the whole window and the caller draws the surface in the
            // ordinary way.
            if (w <= 1e-4f) return {0, 0, width, height};
            const float x = dot(r0) / w, y = dot(r1) / w;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            any = true;
        }
    }
    if (!any) return {0, 0, 0, 0};
    // Whole pixels, one more each side for the rasteriser's rounding.
    auto px = [](float ndc, int size) {
        // Maps -1..1 to 0..size after clamping, so parts off the screen cannot push the rectangle
        // past the window. In a window 800 wide, 0 lands on pixel 400.
        return (std::clamp(ndc, -1.0f, 1.0f) * 0.5f + 0.5f) * static_cast<float>(size);
    };
    // Low edges round down and high edges round up, then each moves out by one pixel within the
    // window. A span from -0.5 to 0.5 in a width of 800 covers 200 to 600 and gives ax = 199, bx =
    // 601 and a width of 402.
    const int ax = std::max(0, static_cast<int>(std::floor(px(x0, width))) - 1);
    const int ay = std::max(0, static_cast<int>(std::floor(px(y0, height))) - 1);
    const int bx = std::min(width, static_cast<int>(std::ceil(px(x1, width))) + 1);
    const int by = std::min(height, static_cast<int>(std::ceil(px(y1, height))) + 1);
    if (bx <= ax || by <= ay) return {0, 0, 0, 0};
    return {ax, ay, bx - ax, by - ay};
}

} // namespace

namespace {
// The key of a surface shader variant in surfaces_, packed into one number. kProjShift is a shift
// count and not a mask: two projectors are stored as 2 << 7 = 256, and three bits can count up to
// 7. A new feature needs a free bit outside 7 to 9 and its own define in surfaceProgram().
enum SurfaceFeature : unsigned {
    kModeMask = 7u, // the low bits hold the shader kind
    kAlphaTest = 1u << 3,
    kPointLights = 1u << 5,
    kCookie = 1u << 6,
    kProjShift = 7u, // bits 7-9: how many projectors reach the surface
    kSpecular = 1u << 10,
    kInstanced = 1u << 11, // model matrices from arrays, one per instance
    kDetail = 1u << 12,    // a detail picture over the main texture near the camera (lit only)
    kShore = 1u << 13,     // water: shallow band and foam from a depth map
};
// Texture units: 0 main, 1 cookie, 2-5 projectors, then these.
constexpr int kDetailUnit = 6, kShoreUnit = 7;
} // namespace

// Finds the shader variant for a feature key or builds it at first use. The entry goes into the
// map before the build, so a variant that fails stays there with id 0 and is not compiled again;
// callers check the id. A new program is left bound and a cached one is not, so callers bind it
// themselves. drawItems() holds a pointer to the result over later calls, so the container must
// not move its elements when it grows.
GlDevice::Program& GlDevice::surfaceProgram(unsigned f) {
    auto it = surfaces_.find(f);
    if (it != surfaces_.end()) return it->second;
    Program& prog = surfaces_[f];
    // Features are compiled in or out: a software rasteriser pays for every instruction of a shader
    // on every pixel, taken branch or not.
    const std::string defines =
        "#version 330 core\n#define MODE " + std::to_string(f & kModeMask) + "\n#define ALPHA_TEST " +
        (f & kAlphaTest ? "1" : "0") + "\n#define HAS_PROJ " + std::to_string((f >> kProjShift) & 7u) +
        "\n#define HAS_POINTS " + (f & kPointLights ? "1" : "0") + "\n#define HAS_COOKIE " +
        (f & kCookie ? "1" : "0") + "\n#define HAS_SPECULAR " + (f & kSpecular ? "1" : "0") +
        "\n#define HAS_DETAIL " + (f & kDetail ? "1" : "0") + "\n#define HAS_SHORE " +
        (f & kShore ? "1" : "0") + "\n#define INSTANCES " +
        (f & kInstanced ? std::to_string(glsl::kMaxInstances) : "0") + "\n";
    // #version has to come first in a GLSL source, so the defines, which begin with it, are put in
    // front of both stages. Giving both the same defines keeps their interfaces matched.
    const std::string vs = defines + glsl::kSurfaceVertex;
    const std::string fs = defines + glsl::kSurfaceFragment;
    prog.id = link(vs.c_str(), fs.c_str(), lastError_);
    if (!prog.id) {
        log::error("Surface shader " + std::to_string(f) + " does not build: " + lastError_);
        return prog;
    }
    // A sampler uniform belongs to its program and keeps its value, so the fixed units are set
    // once here. It can be set only while the program is in use; names that a variant compiled out
    // give -1, which GL ignores.
    glUseProgram(prog.id);
    glUniform1i(prog.loc("uTex"), 0);
    glUniform1i(prog.loc("uCookieTex"), 1);
    glUniform1i(prog.loc("uProj0"), 2);
    glUniform1i(prog.loc("uProj1"), 3);
    glUniform1i(prog.loc("uProj2"), 4);
    glUniform1i(prog.loc("uProj3"), 5);
    glUniform1i(prog.loc("uDetailTex"), kDetailUnit);
    glUniform1i(prog.loc("uShoreTex"), kShoreUnit);
    return prog;
}

// Sets the uniforms that stay the same over a whole frame: camera, time and lights. The stamp
// makes this happen once per program and frame, however often drawItems() switches back to it. The
// program must already be in use.
void GlDevice::prepareSurface(Program& prog, const RenderFrame& frame, const Mat4& viewProj) {
    if (prog.frameStamp == frames_) return;
    prog.frameStamp = frames_;
    uniform3(prog.loc("uCamPos"), frame.camera.position);
    glUniform1f(prog.loc("uTime"), frame.time);
    uniformMat4(prog.loc("uViewProj"), viewProj);
    setupLights(frame, prog);
}

// Remembers each uniform's location, since asking the driver by name for each draw is slow. A
// missing uniform is remembered as -1 too, so it is not asked for again.
int GlDevice::Program::loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    const int l = glGetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
}

GlDevice::GlDevice(Window& window) : window_(window) {}

// The constructor makes no GL calls; init() does the work that can fail. On failure the half-built
// device is destroyed on return, so the destructor has to cope with whatever init() had made by
// then.
Result<std::unique_ptr<GlDevice>> GlDevice::create(Window& window) {
    std::unique_ptr<GlDevice> r(new GlDevice(window));
    if (Status ready = r->init(); !ready) return Error{ready.error()};
    return r;
}

// The anisotropy to use, where 1 means off. The limit wins over the wish: wanted 8 gives 8 on
// hardware that allows 16, and 4 on hardware that allows 4. The negated comparisons also turn a
// NaN into 1, which `< 1` would let through.
float GlDevice::anisotropyFor(bool supported, bool software, float gpuMax, float wanted) {
    if (!supported || software || !(gpuMax >= 1.0f) || !(wanted >= 1.0f)) return 1.0f;
    return std::min(wanted, gpuMax);
}

// Looks for the renderer names of well-known CPU implementations anywhere in the string, case
// sensitively, because such names usually carry further details after them.
bool GlDevice::softwareRenderer(const std::string& name) {
    for (const char* s : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (name.find(s) != std::string::npos) return true;
    return false;
}

// Needs the window's GL context to be current. The steps build on each other: the renderer's
// capabilities decide on anisotropy, that goes into the samplers, and the atlas comes last, once
// it is known whether immutable storage is available.
Status GlDevice::init() {
    // The shader helpers report through `error`.
    std::string error;
    textureStorage_ = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    // Anisotropic filtering is an extension before GL 4.6 (the same constant either way).
    const bool anisotropic = epoxy_gl_version() >= 46 ||
                             epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                             epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    // Stays 0 when the extension is absent; anisotropyFor() then answers 1.
    float gpuMax = 0.0f;
    if (anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &gpuMax);
    const bool software = softwareRenderer(window_.glRenderer());
    anisotropy_ = anisotropyFor(anisotropic, software, gpuMax, kWantedAnisotropy);
#if defined(__GLIBC__)
    // A software GL allocates and frees megabytes of binned triangles every frame. Past glibc's
    // default thresholds that memory goes back to the system at each free and is faulted in again
    // page by page the next frame (a third more time in every draw). It stays in the heap.
    if (software) {
        // These limits, 16 MiB for separate mappings and 32 MiB for trimming, hold for the whole
        // process and not just for the GL, which is why they are set only for a software renderer.
        mallopt(M_MMAP_THRESHOLD, 16 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
    }
#endif
    // While a sampler object is bound to a unit, its settings replace those of any texture read
    // there. drawItems() puts this one on unit 0 for water: bilinear reads from the nearest mipmap
    // level take four texels where blending two levels takes eight.
    glGenSamplers(1, &oneLevelSampler_);
    glSamplerParameteri(oneLevelSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(oneLevelSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(oneLevelSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(oneLevelSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    if (anisotropy_ > 1.0f) glSamplerParameterf(oneLevelSampler_, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy_);
    // Detail pictures are noise: a single texel of the right mipmap level does (a quarter of the
    // reads); close up, where texels are bigger than pixels, they are still blended.
    glGenSamplers(1, &detailSampler_);
    glSamplerParameteri(detailSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(detailSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(detailSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(detailSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    // Sampler objects are bound to units, not to textures, so this single call covers each detail
    // picture later bound to that unit.
    glBindSampler(kDetailUnit, detailSampler_);
    // Clamped and without mipmaps: a lookup past the edge of the shore map repeats its border
    // value instead of wrapping to the opposite side.
    glGenSamplers(1, &shoreSampler_);
    glSamplerParameteri(shoreSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(shoreSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(shoreSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(shoreSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindSampler(kShoreUnit, shoreSampler_);
    // The plain lit surface is built up front, so a broken shader fails here and not mid-frame.
    if (!surfaceProgram(0).id) {
        error = lastError_;
        return Error{error};
    }
    // The full-screen sky is for orthographic views only: built when one first shows the sky.
    skyDome_.id = link(glsl::kSkyDomeVertex, glsl::kColorFragment, error);
    if (!skyDome_.id) return Error{error};
    sun_.id = link(glsl::kSunVertex, glsl::kSunFragment, error);
    if (!sun_.id) return Error{error};
    overlay_.id = link(glsl::kOverlayVertex, glsl::kOverlayFragment, error);
    if (!overlay_.id) return Error{error};
    line_.id = link(glsl::kLineVertex, glsl::kLineFragment, error);
    if (!line_.id) return Error{error};
    // One fragment source gives two programs: pass 0 marks the edges and pass 1 blends them.
    // render() runs them in that order over the picture in the single-sample target.
    for (int pass = 0; pass < 2; ++pass) {
        Program& prog = pass == 0 ? edgeMark_ : smooth_;
        const std::string fs =
            "#version 330 core\n#define EDGE_PASS " + std::to_string(pass) + "\n" + glsl::kSmoothFragment;
        prog.id = link(glsl::kSkyVertex, fs.c_str(), error);
        if (!prog.id) return Error{error};
        glUseProgram(prog.id);
        glUniform1i(prog.loc("uTex"), 0);
    }

    glUseProgram(overlay_.id);
    glUniform1i(overlay_.loc("uTex"), 0);
    glUseProgram(0);

    // A core context refuses to draw without a vertex array, even when the vertex shader makes up
    // its corners itself. This empty one serves for such draws: the sky triangle, the sun and the
    // smoothing passes.
    glGenVertexArrays(1, &emptyVao_);
    buildSkyDome();
    glGenVertexArrays(1, &overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    // Eight floats a corner: position (2), texture coordinate (2) and colour (4), at bytes 0, 8
    // and 16. drawOverlay() must append its vertices in this order. The vertex array remembers the
    // layout, so it is described once.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    // Seven floats a line end: position (3), then colour (4) from byte 12, in the order
    // drawLines() appends them.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);

    // One white texel, bound wherever a texture is missing. Multiplying by white changes nothing,
    // so shaders need no separate path for surfaces without a picture.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and with a single level the texture would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    // A marker: drawOverlay() gives this pointer to quads that read from the atlas and later
    // recognises it by comparing pointers. Its own pixels are not drawn.
    atlasKey_ = std::make_shared<const Texture>();
    resetAtlas();
    return Status{};
}

// Empties the atlas and starts its shelves again at the corner. Slots handed out before are void
// afterwards, since the texture's contents and the table of slots both go.
void GlDevice::resetAtlas() {
    if (!atlas_) glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    if (textureStorage_) {
        // Immutable storage, all three levels at once (much cheaper to make than level by level).
        glDeleteTextures(1, &atlas_);
        // Immutable storage cannot be given to a texture a second time, so a reset takes a fresh
        // texture name.
        glGenTextures(1, &atlas_);
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glTexStorage2D(GL_TEXTURE_2D, 3, GL_RGBA8, kAtlasSize, kAtlasSize);
    } else {
        // Without immutable storage the three levels are declared one by one, each half as wide
        // and high as the one before.
        for (int level = 0; level <= 2; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, kAtlasSize >> level, kAtlasSize >> level, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Padding of 8 keeps levels 1 and 2 inside each slot.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
    // The table and the shelf position have to be cleared together: a slot kept from before would
    // point at space that is about to be given away again.
    atlasSlots_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
    atlasWhite_ = {};
    // Goes in first, while the atlas is empty and has room. Quads without a picture read from this
    // block, which lets them share a draw with small pictures.
    Texture white(4, 4);
    atlasSlot(&white, atlasWhite_);
}

// Finds or makes the place of a small picture in the atlas and brings its pixels up to date,
// returning false when no space is left. A picture whose size changed gets a new slot; its old
// space stays taken until resetAtlas(). On false `out` is untouched, and drawOverlay() then uses
// the picture's own texture.
bool GlDevice::atlasSlot(const Texture* texture, AtlasSlot& out) {
    const int w = texture->width(), h = texture->height();
    auto it = texture == nullptr ? atlasSlots_.end() : atlasSlots_.find(texture->id());
    if (it != atlasSlots_.end() && (it->second.w != w || it->second.h != h)) it = atlasSlots_.end();
    AtlasSlot slot;
    if (it != atlasSlots_.end()) {
        slot = it->second;
    } else {
        // Shelves of slots, each a multiple of 4 pixels with the padding round it.
        const int sw = (w + 2 * kAtlasPad + 3) / 4 * 4, sh = (h + 2 * kAtlasPad + 3) / 4 * 4;
        // Slots fill a shelf from left to right, and a new shelf starts below the tallest slot of
        // the last one. With a padding of 8, a picture 30 wide needs 46 pixels and takes a slot of
        // 48.
        if (shelfX_ + sw > kAtlasSize) {
            shelfX_ = 0;
            shelfY_ += shelfH_;
            shelfH_ = 0;
        }
        if (shelfY_ + sh > kAtlasSize) return false;
        // The slot's position is the picture's own corner, inside the padding. Version 0 stands
        // for not yet filled, so the upload below relies on textures carrying another number.
        slot = {shelfX_ + kAtlasPad, shelfY_ + kAtlasPad, w, h, 0};
        shelfX_ += sw;
        shelfH_ = std::max(shelfH_, sh);
    }
    // A picture of unchanged size but a newer version is written over its old pixels in place, so
    // texture coordinates computed for the slot stay valid.
    if (slot.version != texture->version()) {
        // The picture with its edge rows and columns repeated into the padding, out to the slot's
        // size (a multiple of 4, so levels 1 and 2 cover whole texels of the slot).
        const int pw = (w + 2 * kAtlasPad + 3) / 4 * 4, ph = (h + 2 * kAtlasPad + 3) / 4 * 4;
        std::vector<uint8_t> padded(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4);
        const auto& src = texture->pixels();
        for (int y = 0; y < ph; ++y) {
            // The clamp repeats the border: with a padding of 8 and 30 columns, columns 0 to 8 of
            // the slot show column 0 of the picture and columns 37 to 47 show column 29. Linear
            // filtering at the rim then mixes in the same colour and not a neighbour's.
            const int sy = std::clamp(y - kAtlasPad, 0, h - 1);
            for (int x = 0; x < pw; ++x) {
                const int sx = std::clamp(x - kAtlasPad, 0, w - 1);
                std::copy_n(
                    &src[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4], 4,
                    &padded[(static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)) * 4]);
            }
        }
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x - kAtlasPad, slot.y - kAtlasPad, pw, ph, GL_RGBA,
                        GL_UNSIGNED_BYTE, padded.data());
        int lw = pw, lh = ph;
        // Slot corners and sizes are multiples of 4, so the shifts divide exactly: a slot at 48
        // starts at 24 on level 1 and at 12 on level 2, and halve() drops no row or column.
        for (int level = 1; level <= 2; ++level) {
            int nw = 0, nh = 0;
            padded = halve(padded.data(), lw, lh, nw, nh);
            lw = nw;
            lh = nh;
            glTexSubImage2D(GL_TEXTURE_2D, level, (slot.x - kAtlasPad) >> level,
                            (slot.y - kAtlasPad) >> level, lw, lh, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
        }
        slot.version = texture->version();
    }
    if (texture) atlasSlots_[texture->id()] = slot;
    out = slot;
    return true;
}

// Deletes the GL objects, so the window's context has to be alive and current at this point; the
// window is held by reference and must outlive the device. GL ignores the name 0 in its delete
// calls, so objects that were never made do no harm.
GlDevice::~GlDevice() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        if (m.clusterVao) glDeleteVertexArrays(1, &m.clusterVao);
        if (m.clusterEbo) glDeleteBuffers(1, &m.clusterEbo);
    }
    for (auto& [id, t] : textures_)
        glDeleteTextures(1, &t.id);
    releaseTargets();
    if (atlas_) glDeleteTextures(1, &atlas_);
    glDeleteProgram(smooth_.id);
    glDeleteProgram(edgeMark_.id);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteSamplers(1, &oneLevelSampler_);
    glDeleteSamplers(1, &shoreSampler_);
    glDeleteSamplers(1, &detailSampler_);
    glDeleteBuffers(1, &overlayVbo_);
    glDeleteVertexArrays(1, &overlayVao_);
    glDeleteVertexArrays(1, &emptyVao_);
    for (auto& entry : surfaces_)
        glDeleteProgram(entry.second.id);
    if (sky_.id) glDeleteProgram(sky_.id);
    glDeleteProgram(skyDome_.id);
    glDeleteBuffers(1, &skyVbo_);
    glDeleteBuffers(1, &skyEbo_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteProgram(sun_.id);
    glDeleteProgram(overlay_.id);
    glDeleteProgram(line_.id);
    if (splitEbo_) glDeleteBuffers(1, &splitEbo_);
    glDeleteBuffers(1, &lineVbo_);
    glDeleteVertexArrays(1, &lineVao_);
}

std::string GlDevice::description() const {
    std::string d = window_.glRenderer() + " | " + window_.glVersion();
    // The cast drops the fraction, so a value of 8.0 reads as "anisotropic x8".
    if (anisotropy_ > 1.0f) d += " | anisotropic x" + std::to_string(static_cast<int>(anisotropy_));
    return d;
}
int GlDevice::width() const {
    return window_.drawableWidth();
}
int GlDevice::height() const {
    return window_.drawableHeight();
}

// Returns the GPU copy of a mesh, uploading it when it is new or its version has changed, and null
// for a missing or empty mesh. The index count can still be 0 when all triangles had bad indices,
// so callers check that too.
GlDevice::GpuMesh* GlDevice::meshFor(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh || mesh->indices().empty() || mesh->positions().empty()) return nullptr;
    GpuMesh& g = meshes_[mesh->id()];
    if (g.vao && g.version == mesh->version()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    // A weak reference: the cache does not keep the mesh alive, and collectGarbage() uses it to
    // see when the copy can go.
    g.owner = mesh;
    g.version = mesh->version();
    // clustersFor() compares this with the current frame to put off sorting a mesh that has just
    // been written.
    g.uploadFrame = frames_;
    const auto& p = mesh->positions();
    const auto& n = mesh->normals();
    const auto& uv = mesh->uvs();
    std::vector<float> data;
    data.reserve(p.size() * 8);
    for (size_t i = 0; i < p.size(); ++i) {
        // Shorter normal or texture coordinate arrays are allowed: a vertex without a normal
        // points up, and one without a coordinate gets Vec2's default.
        const Vec3 nn = i < n.size() ? n[i] : Vec3{0, 1, 0};
        const Vec2 t = i < uv.size() ? uv[i] : Vec2{};
        data.insert(data.end(), {p[i].x, p[i].y, p[i].z, nn.x, nn.y, nn.z, t.x, t.y});
    }
    // Indices past the vertex array would read outside the buffer; drop those triangles.
    std::vector<uint32_t> idx;
    idx.reserve(mesh->indices().size());
    const auto& src = mesh->indices();
    for (size_t i = 0; i + 2 < src.size(); i += 3) {
        if (src[i] < p.size() && src[i + 1] < p.size() && src[i + 2] < p.size())
            idx.insert(idx.end(), {src[i], src[i + 1], src[i + 2]});
    }
    // The index buffer binding is part of the vertex array's state. The array is bound before the
    // buffers so that it records this one, and unbound before other code can bind another index
    // buffer into it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    pointAtMeshVertices();
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(idx.size());
    return &g;
}

// Sorts a big mesh's triangles into a grid of patches, each a run in a second index buffer with a
// bounding sphere, so that drawItems() can skip the patches out of view. Returns false when there
// are no patches to use for now, and the caller draws the mesh in another way. The result is kept
// until the mesh's version changes.
bool GlDevice::clustersFor(GpuMesh& g, const Mesh& mesh) {
    if (!g.clusters.empty() && g.clusterVersion == g.version) return true;
    // A mesh written every frame (a deforming one) would pay for its patches every frame.
    if (g.uploadFrame == frames_) return false;
    const auto& p = mesh.positions();
    const auto& src = mesh.indices();
    // The same triangles as the mesh's own index buffer.
    std::vector<uint32_t> tris;
    tris.reserve(src.size());
    for (size_t i = 0; i + 2 < src.size(); i += 3)
        if (src[i] < p.size() && src[i + 1] < p.size() && src[i + 2] < p.size())
            tris.insert(tris.end(), {src[i], src[i + 1], src[i + 2]});
    const size_t count = tris.size() / 3;
    if (count == 0) return false;
    // A grid over the mesh's two widest axes, about 128 triangles a cell.
    const MeshBounds& b = mesh.bounds();
    const Vec3 size = b.size();
    std::array<int, 3> axes{0, 1, 2};
    // Widest axis first; the stable sort keeps x before y before z on a tie. Terrain of 500 × 20 ×
    // 400 is cut along x and z, and its height plays no part.
    std::stable_sort(axes.begin(), axes.end(), [&](int x, int y) { return size[x] > size[y]; });
    const int a0 = axes[0], a1 = axes[1];
    // Cells along one side: 1024 triangles give sqrt(8), rounded to 3, and 32768 give 16. The
    // clamp keeps the grid between 4 and 256 patches.
    const int cells =
        std::clamp(static_cast<int>(std::lround(std::sqrt(static_cast<double>(count) / 128.0))), 2, 16);
    auto cellOf = [&](size_t t) {
        int c[2];
        for (int k = 0; k < 2; ++k) {
            const int axis = k == 0 ? a0 : a1;
            // A triangle belongs to the cell of its midpoint, so it is drawn once even when it
            // reaches into other cells; the patch's bounds are taken from its corners and cover
            // the overhang.
            const float mid =
                (p[tris[t * 3]][axis] + p[tris[t * 3 + 1]][axis] + p[tris[t * 3 + 2]][axis]) / 3.0f;
            // A mesh with no extent along this axis would divide by zero; its triangles all go to
            // cell 0.
            const float f = size[axis] > 0 ? (mid - b.min[axis]) / size[axis] : 0.0f;
            // A midpoint on the far border gives f = 1 and so the index `cells`, one too many; the
            // clamp puts it into the last cell.
            c[k] = std::clamp(static_cast<int>(f * static_cast<float>(cells)), 0, cells - 1);
        }
        return c[1] * cells + c[0];
    };
    // A counting sort. Counts are stored one place up, so that after the running sum start[c] is
    // the first triangle of cell c and start[c + 1] its end: counts of 2, 0 and 3 become 0, 2, 2,
    // 5.
    std::vector<int> start(static_cast<size_t>(cells * cells + 1), 0);
    std::vector<int> cellOfTri(count);
    for (size_t t = 0; t < count; ++t)
        ++start[static_cast<size_t>((cellOfTri[t] = cellOf(t)) + 1)];
    for (size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<uint32_t> idx(tris.size());
    // The next free place in each cell. It moves on with each triangle placed, so triangles keep
    // their original order within a cell.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t t = 0; t < count; ++t) {
        const size_t at = static_cast<size_t>(fill[static_cast<size_t>(cellOfTri[t])]++) * 3;
        std::copy(tris.begin() + static_cast<std::ptrdiff_t>(t * 3),
                  tris.begin() + static_cast<std::ptrdiff_t>(t * 3 + 3),
                  idx.begin() + static_cast<std::ptrdiff_t>(at));
    }
    g.clusters.clear();
    for (int c = 0; c < cells * cells; ++c) {
        const int first = start[static_cast<size_t>(c)], last = start[static_cast<size_t>(c) + 1];
        if (first == last) continue;
        Vec3 lo = p[idx[static_cast<size_t>(first) * 3]], hi = lo;
        for (int i = first * 3; i < last * 3; ++i) {
            const Vec3 q = p[idx[static_cast<size_t>(i)]];
            lo = Vec3{std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = Vec3{std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
        Cluster cl;
        // The centre of the box round the patch, with the distance to the farthest corner as
        // radius. That is never more than half the box's diagonal and often less, so more patches
        // can be skipped.
        cl.centre = (lo + hi) * 0.5f;
        for (int i = first * 3; i < last * 3; ++i)
            cl.radius = std::max(cl.radius, (p[idx[static_cast<size_t>(i)]] - cl.centre).length());
        // A triangle lies within its corners' bounds; a little more for rounding.
        cl.radius = cl.radius * 1.001f + 1e-3f;
        // Counted in indices and not triangles. Patches follow each other without gaps in the
        // buffer, which lets drawItems() join neighbours into one range.
        cl.first = first * 3;
        cl.count = (last - first) * 3;
        g.clusters.push_back(cl);
    }
    if (!g.clusterVao) {
        glGenVertexArrays(1, &g.clusterVao);
        glGenBuffers(1, &g.clusterEbo);
    }
    // A second vertex array over the same vertex buffer with its own index order. A later upload
    // in meshFor() refills that buffer under the same name, so the array stays usable while the
    // version check has the index order rebuilt.
    glBindVertexArray(g.clusterVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.clusterEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    pointAtMeshVertices();
    glBindVertexArray(0);
    g.clusterVersion = g.version;
    return true;
}

// Returns the GL texture for a picture, uploading it when it is new or changed; a missing or
// zero-sized one gives the white texel. An upload binds the texture to the active unit, so a
// caller must select its unit before calling, and binds the result itself because a cached texture
// is not bound here.
unsigned GlDevice::textureFor(const TexturePtr& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return whiteTexture_;
    GpuTexture& g = textures_[texture->id()];
    if (g.id && g.version == texture->version()) return g.id;
    // Pictures with hard pixels get no mipmaps, even when they ask for them, since averaged levels
    // would blur them.
    const bool nearest = texture->filter == TextureFilter::Nearest;
    const bool mipmapped = texture->mipmaps && !nearest;
    int levels = 1;
    // Counts the levels down to 1 × 1: 8 × 2, 4 × 1, 2 × 1 and 1 × 1 make four. Immutable storage
    // has to know this number in advance, and the upload loop below halves in the same way.
    for (int w = texture->width(), h = texture->height(); mipmapped && (w > 1 || h > 1); ++levels) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // Storage made once for all levels: levels given one by one are kept apart and copied into one
    // texture at its first use, which a software GL pays for in the first frame.
    const bool sameStorage =
        g.id && g.width == texture->width() && g.height == texture->height() && g.levels == levels;
    // Immutable storage cannot change its size or number of levels, so a picture that differs in
    // either gets a new texture; one that matches is overwritten in place.
    if (g.id && textureStorage_ && !sameStorage) {
        glDeleteTextures(1, &g.id);
        g.id = 0;
    }
    const bool fresh = !g.id;
    if (fresh) glGenTextures(1, &g.id);
    g.owner = texture;
    g.version = texture->version();
    g.width = texture->width();
    g.height = texture->height();
    g.levels = levels;
    // Binding comes before all that follows: the storage, upload and parameter calls act on the
    // texture bound to the active unit.
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool subImage = textureStorage_;
    if (textureStorage_ && fresh) glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, g.width, g.height);
    auto upload = [&](int level, int w, int h, const uint8_t* px) {
        if (subImage)
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px);
        else
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    };
    upload(0, texture->width(), texture->height(), texture->pixels().data());
    const GLint wrap = texture->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    if (mipmapped) {
        int w = texture->width(), h = texture->height(), level = 0;
        std::vector<uint8_t> next, current;
        const uint8_t* src = texture->pixels().data();
        // Each level is made from the one before it. `src` points into `current`, so the smaller
        // picture is finished in `next` before the two are swapped and `src` is moved.
        while (w > 1 || h > 1) {
            int nw = 0, nh = 0;
            next = halve(src, w, h, nw, nh);
            current.swap(next);
            src = current.data();
            w = nw;
            h = nh;
            upload(++level, w, h, src);
        }
        // `level` is now the last one uploaded. Stating it tells GL that the chain is complete
        // there.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // Ground seen at a glancing angle stays sharp along the view instead of taking the blur
        // of the widest footprint.
        if (anisotropy_ > 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy_);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        // One level only, so it stays complete when read through a sampler that filters between levels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    return g.id;
}

// Frees GPU copies whose mesh or texture no longer exists. render() calls it when the frame number
// is a multiple of 120, so memory can stay in use a little after its owner is gone. Erasing
// returns the next iterator, which is why the loops advance only in the other branch.
void GlDevice::collectGarbage() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            if (it->second.clusterVao) glDeleteVertexArrays(1, &it->second.clusterVao);
            if (it->second.clusterEbo) glDeleteBuffers(1, &it->second.clusterEbo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Makes the off-screen target match the window size and the wanted smoothing. Samples of 0 mean
// drawing straight into the window, 1 a plain texture smoothed afterwards by the edge shaders, and
// 2 or more a multisampled target. A wish for 8 on hardware that allows 4 becomes 4.
void GlDevice::ensureTarget(int w, int h) {
    const int samples = std::clamp(wantedSamples_, 0, std::max(0, maxSamples_));
    if (w == targetW_ && h == targetH_ && samples == targetSamples_) return;
    // Remembered before anything is made, so a target that fails is not tried again each frame but
    // only once the size or the sample count changes.
    targetW_ = w;
    targetH_ = h;
    targetSamples_ = samples;
    releaseTargets();
    if (samples == 1) {
        glGenFramebuffers(1, &postFbo_);
        glGenTextures(1, &postColor_);
        glGenRenderbuffers(1, &postDepth_);
        glBindTexture(GL_TEXTURE_2D, postColor_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, postDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, postFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, postColor_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, postDepth_);
        // Releasing sets the names back to 0, and render() then draws into the window without
        // smoothing.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) releaseTargets();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (samples <= 1) return;
    glGenFramebuffers(1, &msaaFbo_);
    glGenRenderbuffers(1, &msaaColor_);
    glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    // Colour and depth need the same number of samples, or the framebuffer would not be complete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Fall back to drawing straight into the window without anti-aliasing.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &msaaFbo_);
        glDeleteRenderbuffers(1, &msaaColor_);
        glDeleteRenderbuffers(1, &msaaDepth_);
        msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Clearing the names matters as much as deleting: render() chooses its target by testing them, and
// a second call must not delete names that GL may have handed out again.
void GlDevice::releaseTargets() {
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
    if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
    if (postFbo_) glDeleteFramebuffers(1, &postFbo_);
    if (postColor_) glDeleteTextures(1, &postColor_);
    if (postDepth_) glDeleteRenderbuffers(1, &postDepth_);
    msaaFbo_ = msaaColor_ = msaaDepth_ = postFbo_ = postColor_ = postDepth_ = 0;
}

// Draws one frame into the back buffer without showing it; swapBuffers() does that. Size and
// target come first, then the 3D passes, then the copy into the window, and the overlay last so
// that neither the smoothing nor the depth test touches it.
void GlDevice::render(const RenderFrame& frame) {
    window_.refreshSize();
    // A window can report a size of 0, for example when minimised; at least one pixel keeps the
    // targets and the divisions by the size valid.
    const int w = std::max(1, window_.drawableWidth()), h = std::max(1, window_.drawableHeight());
    ensureTarget(w, h);
    // Without surfaces (a clear colour or the sky alone) there are no edges to smooth: the view is
    // drawn straight into the window.
    const bool edges = frame.hasCamera && !frame.items.empty();
    const unsigned target = !edges ? 0u : msaaFbo_ ? msaaFbo_ : postFbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    // A clear obeys both the scissor rectangle and the depth mask, so they are reset first;
    // otherwise parts of the last picture or its depths could remain.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const auto& env = frame.environment;
    glClearColor(env.clearColor.r, env.clearColor.g, env.clearColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (frame.hasCamera) {
        const Mat4 viewProj = frame.camera.viewProjection();
        frameHasPoints_ = false;
        frameHasCookie_ = false;
        // Gathered once for the frame, since these flags decide which shader variants drawItems()
        // asks for. The conditions for a point light match those in setupLights(), so a scene
        // without lights that count uses the cheaper shader.
        for (const auto& l : frame.lights) {
            if (l.type != LightType::Directional && l.range > 0 && l.intensity > 0) frameHasPoints_ = true;
            if (l.cookie) frameHasCookie_ = true;
        }
        // Opaque surfaces first, then the sky only where they left the far plane, then the
        // transparent ones over both.
        drawItems(frame, viewProj, false);
        if (env.drawSky) drawSky(frame, viewProj);
        drawItems(frame, viewProj, true);
        drawLines(frame.lines, viewProj);
    }

    if (!edges) {
        // Drawn in the window already.
    } else if (msaaFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The blit averages the samples into the window's single ones. For a multisampled source
        // both rectangles must have the same size. Depth stays behind, as the overlay does not
        // need it.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else if (postFbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, postColor_);
        glBindVertexArray(emptyVao_);
        // The copy marks edges with depth 0 in the window's depth buffer; the blend, drawn at depth
        // 1, passes only there, so the rasteriser skips whole blocks without an edge.
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_ALWAYS);
        glUseProgram(edgeMark_.id);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        countDraw(1);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_GREATER);
        glUseProgram(smooth_.id);
        glUniform2f(smooth_.loc("uInvSize"), 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        countDraw(1);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_DEPTH_TEST);
    }
    // Screen elements are axis-aligned rectangles: they need no multisampling.
    drawOverlay(frame.overlay);
    if (frames_ % 120 == 0) collectGarbage();
}

// Builds a unit sphere of directions, its triangles in blocks of 4 × 4 cells that drawSky() can
// skip one by one. 12 × 12 blocks of 32 triangles make 4608 in all.
void GlDevice::buildSkyDome() {
    // Rings of 3.75 degrees from straight down to straight up, and segments of 7.5 degrees round.
    // Ring 21 (-11.25 degrees) moves up to where the ground haze ends (y = -1/6), so the gradient's
    // kinks there and at the horizon (ring 24) fall on corners.
    constexpr int kSegments = 48, kRings = 48, kBlock = 4;
    constexpr double kPiD = 3.14159265358979323846;
    std::vector<Vec3> dirs;
    dirs.reserve(static_cast<size_t>((kRings + 1) * (kSegments + 1)));
    for (int ring = 0; ring <= kRings; ++ring) {
        const double elevation = ring == 21 ? std::asin(-1.0 / 6.0) : (-90.0 + 3.75 * ring) * kPiD / 180.0;
        for (int seg = 0; seg <= kSegments; ++seg) {
            const double azimuth = 2.0 * kPiD * seg / kSegments;
            dirs.push_back(Vec3{static_cast<float>(std::cos(elevation) * std::sin(azimuth)),
                                static_cast<float>(std::sin(elevation)),
                                static_cast<float>(std::cos(elevation) * std::cos(azimuth))});
        }
    }
    // A ring holds 49 corners, the last at the same place as the first, so the cells of the last
    // segment need no wrapping round. Ring 1, segment 0 is corner 49.
    auto corner = [](int ring, int seg) { return static_cast<uint32_t>(ring * (kSegments + 1) + seg); };
    std::vector<uint32_t> idx;
    skyBlocks_.clear();
    for (int r0 = 0; r0 < kRings; r0 += kBlock)
        for (int s0 = 0; s0 < kSegments; s0 += kBlock) {
            // The block's range in the index buffer and a sphere round it, both for a dome of
            // radius 1; drawSky() scales the sphere with the dome.
            SkyBlock b;
            b.first = static_cast<int>(idx.size());
            Vec3 sum{};
            int n = 0;
            for (int ring = r0; ring <= r0 + kBlock; ++ring)
                for (int seg = s0; seg <= s0 + kBlock; ++seg, ++n)
                    sum = sum + dirs[corner(ring, seg)];
            // The mean of the block's 25 corners. It lies a little inside the unit sphere, which
            // keeps the radius found next small.
            b.centre = sum * (1.0f / static_cast<float>(n));
            for (int ring = r0; ring <= r0 + kBlock; ++ring)
                for (int seg = s0; seg <= s0 + kBlock; ++seg)
                    b.radius = std::max(b.radius, (dirs[corner(ring, seg)] - b.centre).length());
            // The cells are flat between their corners: inside the corners' bounds.
            b.radius = b.radius * 1.001f + 1e-4f;
            for (int ring = r0; ring < r0 + kBlock; ++ring)
                for (int seg = s0; seg < s0 + kBlock; ++seg)
                    idx.insert(idx.end(),
                               {corner(ring, seg), corner(ring, seg + 1), corner(ring + 1, seg + 1),
                                corner(ring, seg), corner(ring + 1, seg + 1), corner(ring + 1, seg)});
            b.count = static_cast<int>(idx.size()) - b.first;
            skyBlocks_.push_back(b);
        }
    // The dome does not change afterwards. The eye's position and the radius come in as uniforms,
    // so these buffers are written once.
    glGenVertexArrays(1, &skyVao_);
    glGenBuffers(1, &skyVbo_);
    glGenBuffers(1, &skyEbo_);
    glBindVertexArray(skyVao_);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dirs.size() * sizeof(Vec3)), dirs.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyEbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    glBindVertexArray(0);
}

// Fills the pixels that opaque surfaces left free, then adds the sun. The dome's radius lies
// between the clip planes: near 0.1 and far 1000 give sqrt(100) = 10, within the limits of 0.2 and
// 500. Must run after the opaque pass, whose depths it tests against, and before the transparent
// one, which blends over it.
void GlDevice::drawSky(const RenderFrame& frame, const Mat4& viewProj) {
    const auto& env = frame.environment;
    // The first directional light in the frame's list gives the sun. Without one the colour stays
    // black, which also leaves out the sun's square further down.
    Vec3 sunDir{0, -1, 0};
    Color sunColor{0, 0, 0, 1};
    for (const auto& l : frame.lights) {
        if (l.type == LightType::Directional) {
            sunDir = l.direction.normalized();
            sunColor = l.color;
            break;
        }
    }
    // On the far plane: only where no surface was drawn.
    glEnable(GL_DEPTH_TEST);
    // The cleared depth is 1 and the sky is drawn at 1 as well, so the test has to let equal
    // depths pass; a plain less-than would reject the whole sky.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The sky needs no depth of its own, so nothing is written. Both ways out of this method turn
    // writing on again.
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    const CameraView& cam = frame.camera;
    if (cam.orthographic) {
        // Parallel rays: the sphere round the eye would not fill the view; one triangle over the
        // screen works out the direction of each pixel.
        if (!sky_.id) sky_.id = link(glsl::kSkyDirVertex, glsl::kSkyFragment, lastError_);
        if (sky_.id) {
            glUseProgram(sky_.id);
            uniformMat4(sky_.loc("uInvViewProj"), viewProj.inverse());
            uniform3(sky_.loc("uCamPos"), cam.position);
            uniformRgb(sky_.loc("uZenith"), env.skyZenith);
            uniformRgb(sky_.loc("uHorizon"), env.skyHorizon);
            uniformRgb(sky_.loc("uGround"), env.groundHaze);
            uniform3(sky_.loc("uSunDir"), sunDir);
            uniformRgb(sky_.loc("uSunColor"), sunColor);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            countDraw(1);
        }
        glDepthMask(GL_TRUE);
        return;
    }
    // Drawn at depth 1 whatever its distance; the sphere sits between the near and far planes, so
    // it is clipped like any surface.
    const float radius =
        std::clamp(std::sqrt(cam.nearClip * cam.farClip), 2.0f * cam.nearClip, 0.5f * cam.farClip);
    // Squeezes all depths to 1, whatever the dome's real distance, so that surfaces farther away
    // than the dome still hide it.
    glDepthRange(1.0, 1.0);
    glUseProgram(skyDome_.id);
    uniformMat4(skyDome_.loc("uViewProj"), viewProj);
    uniform3(skyDome_.loc("uCamPos"), cam.position);
    glUniform1f(skyDome_.loc("uRadius"), radius);
    uniformRgb(skyDome_.loc("uZenith"), env.skyZenith);
    uniformRgb(skyDome_.loc("uHorizon"), env.skyHorizon);
    uniformRgb(skyDome_.loc("uGround"), env.groundHaze);
    uniform3(skyDome_.loc("uSunDir"), sunDir);
    uniformRgb(skyDome_.loc("uSunColor"), sunColor);
    // Only the blocks of cells in view, runs of neighbours in one range.
    const Frustum frustum(viewProj);
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    int end = -1, triangles = 0;
    for (const SkyBlock& b : skyBlocks_) {
        // The block's sphere was made for a unit dome, so its centre and radius are scaled and
        // then moved to the eye.
        if (!frustum.sphereVisible(cam.position + b.centre * radius, b.radius * radius)) continue;
        // A block that starts where the last visible one ended lengthens that range. `end` starts
        // at -1, which no block's first index equals, so the first visible block always opens a
        // range.
        if (b.first == end)
            counts.back() += b.count;
        else {
            counts.push_back(b.count);
            offsets.push_back(reinterpret_cast<const void*>(static_cast<size_t>(b.first) * sizeof(uint32_t)));
        }
        end = b.first + b.count;
        triangles += b.count / 3;
    }
    if (!counts.empty()) {
        glBindVertexArray(skyVao_);
        glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_INT, offsets.data(),
                            static_cast<GLsizei>(counts.size()));
        glBindVertexArray(emptyVao_);
        countDraw(static_cast<uint64_t>(triangles));
    }
    // The sun's square (half a side of 0.05 round the unit direction) only when it is in view.
    const Vec3 sunAt = cam.position - sunDir * radius;
    if ((sunColor.r > 0 || sunColor.g > 0 || sunColor.b > 0) &&
        frustum.sphereVisible(sunAt, 0.08f * radius)) {
        glUseProgram(sun_.id);
        uniformMat4(sun_.loc("uViewProj"), viewProj);
        uniform3(sun_.loc("uCamPos"), cam.position);
        glUniform1f(sun_.loc("uRadius"), radius);
        uniform3(sun_.loc("uSunDir"), sunDir);
        uniformRgb(sun_.loc("uSunColor"), sunColor);
        glEnable(GL_BLEND);
        // Adds the sun's light to the sky already there. The depth test is still on, so surfaces
        // in front hide the sun.
        glBlendFunc(GL_ONE, GL_ONE);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        countDraw(2);
        glDisable(GL_BLEND);
    }
    // Must be undone, or later draws would all land at depth 1 as well.
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
}

// Sends the environment, the sun, the nearest local lights and one cookie to a program, which has
// to be in use. prepareSurface() calls it once per program and frame. The choice depends only on
// the frame, so all programs see the same lights and the same cookie on unit 1.
void GlDevice::setupLights(const RenderFrame& frame, Program& prog) {
    const auto& env = frame.environment;
    uniformRgb(prog.loc("uAmbient"), env.ambient);
    uniformRgb(prog.loc("uSkyColor"), env.skyZenith);
    uniformRgb(prog.loc("uHorizonColor"), env.skyHorizon);
    glUniform1f(prog.loc("uFogOn"), env.fog ? 1.0f : 0.0f);
    uniformRgb(prog.loc("uFogColor"), env.fogColor);
    glUniform2f(prog.loc("uFogRange"), env.fogStart, env.fogEnd);

    const LightDesc* sun = nullptr;
    // The strongest directional light lights the surfaces; on equal intensity the first one stays.
    for (const auto& l : frame.lights)
        if (l.type == LightType::Directional && (!sun || l.intensity > sun->intensity)) sun = &l;
    if (sun) {
        uniform3(prog.loc("uSunDir"), sun->direction.normalized());
        uniformRgb(prog.loc("uSunColor"), sun->color, sun->intensity);
    } else {
        // Without a sun its colour is black, and the direction is still a unit vector, so the
        // shader's arithmetic gets a usable value.
        uniform3(prog.loc("uSunDir"), Vec3{0, -1, 0});
        uniformRgb(prog.loc("uSunColor"), Color{0, 0, 0, 1});
    }

    // The nearest point and spot lights (by distance to the camera less their range).
    const Vec3 eye = frame.camera.position;
    std::vector<const LightDesc*> locals;
    for (const auto& l : frame.lights)
        if (l.type != LightType::Directional && l.range > 0 && l.intensity > 0) locals.push_back(&l);
    // Orders by how near the edge of a light's reach comes to the camera: one 30 away with a range
    // of 25 scores 5 and goes before one 10 away with a range of 2, which scores 8. Lights past
    // the shader's limit are left out, so the order decides which ones count.
    std::sort(locals.begin(), locals.end(), [&](const LightDesc* a, const LightDesc* b) {
        return (a->position - eye).length() - a->range < (b->position - eye).length() - b->range;
    });
    const int count = std::min<int>(static_cast<int>(locals.size()), glsl::kMaxPointLights);
    float posRange[4 * glsl::kMaxPointLights] = {};
    float color[4 * glsl::kMaxPointLights] = {};
    float dir[3 * glsl::kMaxPointLights] = {};
    int cookieMode = 0, cookieLight = 0;
    Mat4 cookieMat;
    TexturePtr cookie;
    if (sun && sun->cookie) {
        // Project the cookie along the sun: world points map to the plane across the light, tiled.
        cookieMat = Mat4::scale({1.0f / sun->cookieSize, 1.0f / sun->cookieSize, 1.0f}) *
                    lightView({0, 0, 0}, sun->direction);
        // Mode 1 is the sun's parallel projection and mode 2 a cone from one local light; 0 means
        // no cookie. There is one cookie slot, and the sun's takes it before any local light's.
        cookieMode = 1;
        cookie = sun->cookie;
    }
    for (int i = 0; i < count; ++i) {
        const LightDesc& l = *locals[static_cast<size_t>(i)];
        // Packed in fours because the shader takes position and range, and colour and cone, as one
        // vector each.
        posRange[i * 4 + 0] = l.position.x;
        posRange[i * 4 + 1] = l.position.y;
        posRange[i * 4 + 2] = l.position.z;
        posRange[i * 4 + 3] = l.range;
        color[i * 4 + 0] = l.color.r * l.intensity;
        color[i * 4 + 1] = l.color.g * l.intensity;
        color[i * 4 + 2] = l.color.b * l.intensity;
        // The fourth value is the cosine of half the cone: 60 * pi / 360 is 30 degrees and gives
        // 0.866. A point light gets -2, which is below any cosine, so no direction falls outside
        // its cone.
        color[i * 4 + 3] = l.type == LightType::Spot
                               ? std::cos(std::clamp(l.spotAngle, 1.0f, 179.0f) * 3.14159265f / 360.0f)
                               : -2.0f;
        const Vec3 d = l.direction.normalized();
        dir[i * 3 + 0] = d.x;
        dir[i * 3 + 1] = d.y;
        dir[i * 3 + 2] = d.z;
        // The first light in the sorted order that has a cookie wins, and `cookieLight` tells the
        // shader which array entry it belongs to.
        if (!cookie && l.cookie) {
            // A spot (or point) light's cookie is projected through its cone.
            const float fov = l.type == LightType::Spot ? l.spotAngle : 90.0f;
            // The far plane is held at 0.1 or more, so it stays beyond the near plane of 0.05 for
            // a light with a tiny range.
            const Mat4 proj = Mat4::perspective(fov, 1.0f, 0.05f, std::max(l.range, 0.1f));
            // Clip (x, y, z, w) to texture coordinates: u = 0.5 x + 0.5 w, v = 0.5 y + 0.5 w (then / w).
            Mat4 toUv;
            // After the division by w, clip x = -w becomes u = 0 and x = w becomes u = 1. Only the
            // entries that differ from a default Mat4 are set.
            toUv(0, 0) = 0.5f;
            toUv(1, 1) = 0.5f;
            toUv(0, 3) = 0.5f;
            toUv(1, 3) = 0.5f;
            cookieMat = toUv * proj * lightView(l.position, l.direction);
            cookieMode = 2;
            cookieLight = i;
            cookie = l.cookie;
        }
    }
    glUniform1i(prog.loc("uPointCount"), count);
    if (count > 0) {
        glUniform4fv(prog.loc("uPointPosRange"), count, posRange);
        glUniform4fv(prog.loc("uPointColor"), count, color);
        glUniform3fv(prog.loc("uPointDir"), count, dir);
    }
    glUniform1i(prog.loc("uCookieMode"), cookieMode);
    glUniform1i(prog.loc("uCookieLight"), cookieLight);
    uniformMat4(prog.loc("uCookieMat"), cookieMat);
    // The unit is selected before textureFor() because an upload in there binds to the active
    // unit. Unit 0 is made active again afterwards, as the material code expects.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, cookie ? textureFor(cookie) : whiteTexture_);
    glActiveTexture(GL_TEXTURE0);
}

// An item that passed the view test, with its bounding sphere in world space and its distance from
// the camera, so that later steps need not work them out again. It points into the frame's list
// and is valid only as long as that list stays unchanged.
struct GlDevice::DrawEntry {
    const DrawItem* item;
    float depth;
    bool transparent;
    Vec3 centre;
    float radius;
};

// Which projectors apply is chosen per item by layer; their textures go to units 2 and up.
struct GlDevice::PassProjectors {
    int count = 0;
    std::array<Mat4, glsl::kMaxProjectors> mats;
    std::vector<Frustum> volumes;
    // The mask whose projectors are set in the current program. All bits set means none are, a
    // value no real mask takes while there are fewer than 32 projectors.
    uint32_t bound = ~0u;

    // Takes the first projectors of the frame up to the shader's limit and ignores the rest.
    // Matrices are worked out once here, since each item is tested against them.
    explicit PassProjectors(const RenderFrame& frame) : frame_(frame) {
        count = std::min<int>(static_cast<int>(frame.projectors.size()), glsl::kMaxProjectors);
        for (int i = 0; i < count; ++i) {
            mats[static_cast<size_t>(i)] = frame.projectors[static_cast<size_t>(i)].worldToProjectorClip();
            volumes.emplace_back(mats[static_cast<size_t>(i)]);
        }
    }
    // The projectors that reach a surface: not ignoring its layer, and with the surface's bounds
    // inside their volume.
    uint32_t maskFor(const DrawEntry& e) const {
        uint32_t mask = 0;
        const int layer = e.item->layer;
        for (int i = 0; i < count; ++i) {
            const auto& p = frame_.projectors[static_cast<size_t>(i)];
            // Layers outside 0 to 31 have no bit in the ignore mask, and shifting by them would be
            // undefined, so no projector ignores such a surface. Layer 3 is ignored when bit value
            // 8 is set.
            if (layer >= 0 && layer < 32 && (p.ignoreLayers & (1u << layer))) continue;
            if (!volumes[static_cast<size_t>(i)].sphereVisible(e.centre, e.radius)) continue;
            mask |= 1u << i;
        }
        return mask;
    }

  private:
    const RenderFrame& frame_;
};

// Picks the items of one pass that can be seen and puts them in drawing order. An item without a
// mesh or material is skipped, and each remaining one belongs to exactly one of the two passes.
std::vector<GlDevice::DrawEntry> GlDevice::visibleItems(const RenderFrame& frame, const Mat4& viewProj,
                                                        bool transparentPass) const {
    const Frustum frustum(viewProj);
    const Vec3 eye = frame.camera.position;
    std::vector<DrawEntry> list;
    list.reserve(frame.items.size());
    for (const auto& it : frame.items) {
        if (!it.mesh || !it.material) continue;
        const MeshBounds& b = it.mesh->bounds();
        const Vec3 c = it.localToWorld.multiplyPoint(b.center());
        // Half the box's diagonal times the largest scale: a box of 2 × 2 × 1 has a diagonal of 3,
        // so at scale 2 the radius is 3. The sphere holds the box however it is turned.
        const float r = (b.size()).length() * 0.5f * maxScale(it.localToWorld);
        // Multiplying and adding surfaces change the colour already behind them, so they have to
        // wait for the second pass even when their material does not call itself transparent.
        const bool transparent = it.material->isTransparent() ||
                                 it.material->shader == ShaderKind::Multiply ||
                                 it.material->shader == ShaderKind::Additive;
        if (transparent != transparentPass) continue;
        if (!frustum.sphereVisible(c, r)) continue;
        list.push_back({&it, (c - eye).length(), transparent, c, r});
    }
    // Opaque surfaces near to far, so the depth test rejects hidden ones before they are shaded;
    // transparent ones far to near, so they blend over what is behind them.
    std::stable_sort(list.begin(), list.end(), [](const DrawEntry& a, const DrawEntry& b) {
        // The material's queue number goes before distance. The sort is stable, so items equal in
        // both stay in the frame's order and do not flicker from frame to frame.
        if (a.item->material->renderQueue != b.item->material->renderQueue)
            return a.item->material->renderQueue < b.item->material->renderQueue;
        return a.transparent ? a.depth > b.depth : a.depth < b.depth;
    });
    return list;
}

// Opaque surfaces of one mesh and equal materials (rings, posts, trees) are drawn as instances of
// one draw, where the first of them comes in the order: instances[i] lists the entries drawn with
// entry i, and `taken` marks them.
std::vector<std::vector<size_t>> GlDevice::groupInstances(const std::vector<DrawEntry>& list,
                                                          const PassProjectors& proj,
                                                          std::vector<char>& taken) const {
    // Compares each entry with the later ones and gathers those that can share all uniforms except
    // the model matrix. The members may move forward in the order, which opaque surfaces allow
    // because the depth test decides what shows.
    std::vector<std::vector<size_t>> instances(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (taken[i]) continue;
        const DrawItem& a = *list[i].item;
        // Worked out only when a first candidate gets that far; all bits set means not yet known.
        uint32_t maskA = ~0u;
        // The + 1 counts entry i itself, so a group with its leader never exceeds the size of the
        // shader's matrix array. Further copies start a new group at a later i.
        for (size_t j = i + 1; j < list.size() && instances[i].size() + 1 < glsl::kMaxInstances; ++j) {
            const DrawItem& b = *list[j].item;
            if (taken[j] || b.mesh != a.mesh) continue;
            if (b.material != a.material && !b.material->drawsSameAs(*a.material)) continue;
            // One draw has one winding for front faces, so mirrored copies cannot share it with
            // unmirrored ones.
            if ((determinant3(a.localToWorld) < 0) != (determinant3(b.localToWorld) < 0)) continue;
            if (proj.count > 0) {
                if (maskA == ~0u) maskA = proj.maskFor(list[i]);
                // Projectors are uniforms of the whole draw, so all members must be reached by the
                // same set.
                if (proj.maskFor(list[j]) != maskA) continue;
            }
            instances[i].push_back(j);
            taken[j] = 1;
        }
    }
    return instances;
}

// Sends a material's values to the program in use and sets culling, blending and depth writing to
// suit. Expects unit 0 to be active and leaves it so. `features` must be the key of the current
// program, since it decides whether the detail and shore textures are bound.
void GlDevice::setMaterial(Program& prog, const Material& m, bool transparent, unsigned features) {
    const int mode = modeOf(m.shader);
    glUniform1i(prog.loc("uMode"), mode);
    glUniform4f(prog.loc("uColor"), m.color.r, m.color.g, m.color.b, m.opacity());
    glUniform1f(prog.loc("uAlphaCut"), m.getFloat("_Cutoff", 0.0f));
    const bool water = m.shader == ShaderKind::Water;
    glUniform1f(prog.loc("uGloss"), m.getFloat("_Glossiness", water ? 180.0f : 24.0f));
    // The defaults, 1.2 for water and 0 otherwise, have to match those in drawItems(), which
    // decides by them whether the highlight is compiled in at all.
    glUniform1f(prog.loc("uSpecular"), m.getFloat("_Specular", water ? 1.2f : 0.0f));
    const TexturePtr tex = m.mainTexture();
    glUniform1f(prog.loc("uRipple"), tex ? m.getFloat("_Ripple", 0.35f) : 0.0f);
    const Vec2 off = m.textureOffset(), sc = m.textureScale();
    glUniform4f(prog.loc("uUvST"), sc.x, sc.y, off.x, off.y);
    glBindTexture(GL_TEXTURE_2D, textureFor(tex));
    if (features & kDetail) {
        // Metres per repeat, and how far from the camera it has faded out.
        const float repeat = std::max(m.getFloat("_DetailScale", 4.0f), 0.01f);
        // The shader gets the reciprocal of the repeat; the floor of 0.01 keeps that division
        // finite. The default fade of 160 and its floor of 1 must match drawItems(), which leaves
        // the detail out of patches beyond that distance.
        glUniform3f(prog.loc("uDetail"), 1.0f / repeat, std::max(m.getFloat("_DetailFade", 160.0f), 1.0f),
                    std::clamp(m.getFloat("_DetailStrength", 1.0f), 0.0f, 1.0f));
        glActiveTexture(GL_TEXTURE0 + kDetailUnit);
        glBindTexture(GL_TEXTURE_2D, textureFor(m.texture(Material::kDetailTex)));
        glActiveTexture(GL_TEXTURE0);
    }
    if (features & kShore) {
        // The map's corner and size on the ground. A size of zero or less is raised to 0.001, so
        // the extent stays positive.
        glUniform4f(prog.loc("uShoreRect"), m.getFloat("_ShoreMinX"), m.getFloat("_ShoreMinZ"),
                    std::max(m.getFloat("_ShoreSizeX", 1.0f), 1e-3f),
                    std::max(m.getFloat("_ShoreSizeZ", 1.0f), 1e-3f));
        glActiveTexture(GL_TEXTURE0 + kShoreUnit);
        glBindTexture(GL_TEXTURE_2D, textureFor(m.texture(Material::kShoreTex)));
        glActiveTexture(GL_TEXTURE0);
    }
    // Which winding counts as the front is set in drawItems(), because it depends on the transform
    // and not on the material.
    if (m.doubleSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    if (m.shader == ShaderKind::Multiply) {
        glEnable(GL_BLEND);
        // The result is the source times what is there: a source of 0.5 halves the brightness and
        // white changes nothing.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glDepthMask(GL_FALSE);
    } else if (m.shader == ShaderKind::Additive || m.blend == BlendMode::Additive) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        // Blended surfaces test depth but do not write it, so one does not cut out another drawn
        // behind or through it.
        glDepthMask(GL_FALSE);
    } else if (transparent) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the target's coverage builds up: over an opaque pixel,
        // a + 1 * (1 - a) stays 1, where the colour factors would pull it below.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        // Must be turned on again here, since the material before may have been a blended one.
        glDepthMask(GL_TRUE);
    }
}

void GlDevice::setProjectors(Program& prog, const RenderFrame& frame, PassProjectors& proj, uint32_t mask) {
    // Pack the applicable projectors into the first slots; slots keep their texture unit order.
    if (mask == proj.bound) return;
    // Remembering the set lets consecutive surfaces with the same projectors skip all the work
    // below. drawItems() forgets it on each change of program, because uniforms belong to a
    // program.
    proj.bound = mask;
    int n = 0;
    float mats[16 * glsl::kMaxProjectors];
    float cols[4 * glsl::kMaxProjectors];
    float dirs[3 * glsl::kMaxProjectors];
    int adds[glsl::kMaxProjectors];
    for (int i = 0; i < proj.count; ++i) {
        // With mask 5, projectors 0 and 2 go to slots 0 and 1 and so to texture units 2 and 3. The
        // shader is compiled for a number of projectors and does not know which ones they are.
        if (!(mask & (1u << i))) continue;
        const auto& p = frame.projectors[static_cast<size_t>(i)];
        std::copy(proj.mats[static_cast<size_t>(i)].m, proj.mats[static_cast<size_t>(i)].m + 16,
                  mats + n * 16);
        const Color c = p.material ? p.material->color : Color::white();
        const float a = p.material ? p.material->opacity() : 1.0f;
        cols[n * 4 + 0] = c.r;
        cols[n * 4 + 1] = c.g;
        cols[n * 4 + 2] = c.b;
        cols[n * 4 + 3] = a;
        const Vec3 d = p.forward();
        dirs[n * 3 + 0] = d.x;
        dirs[n * 3 + 1] = d.y;
        dirs[n * 3 + 2] = d.z;
        // A projector whose material is of any kind but Multiply adds its colour; one without a
        // material counts as multiplying, in white, and so changes nothing.
        adds[n] = p.material && p.material->shader != ShaderKind::Multiply ? 1 : 0;
        // Texture unit of slot n must hold projector i's texture.
        glActiveTexture(GL_TEXTURE2 + static_cast<GLenum>(n));
        glBindTexture(GL_TEXTURE_2D, p.material ? textureFor(p.material->mainTexture()) : whiteTexture_);
        ++n;
    }
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(prog.loc("uProjCount"), n);
    if (n > 0) {
        glUniformMatrix4fv(prog.loc("uProjMat"), n, GL_FALSE, mats);
        glUniform4fv(prog.loc("uProjColor"), n, cols);
        glUniform3fv(prog.loc("uProjDir"), n, dirs);
        glUniform1iv(prog.loc("uProjAdd"), n, adds);
    }
}

// Draws one pass. Each item gets a feature key and then takes one of several ways: big opaque
// meshes patch by patch, middle-sized ones split at a projector's reach, small ones drawn twice
// with a scissor, and all others whole or as instances. Changes of program, material and winding
// are tracked so that neighbours which draw alike do not repeat them.
void GlDevice::drawItems(const RenderFrame& frame, const Mat4& viewProj, bool transparentPass) {
    const std::vector<DrawEntry> list = visibleItems(frame, viewProj, transparentPass);
    if (list.empty()) return;
    Program* prog = nullptr;
    PassProjectors proj(frame);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Front faces run clockwise on the screen. `frontMirrored` follows what GL is set to, so the
    // call is repeated only when it changes.
    glFrontFace(GL_CW);
    bool frontMirrored = false;
    const Material* lastMaterial = nullptr;
    bool rippleSampled = false; // unit 0 read through the one-level sampler (water's ripples)
    std::vector<char> taken(list.size(), 0);
    // Transparent surfaces are not grouped, since joining them would break their far to near
    // order.
    const std::vector<std::vector<size_t>> instances =
        transparentPass ? std::vector<std::vector<size_t>>(list.size()) : groupInstances(list, proj, taken);
    std::vector<float> models, normals;
    const Frustum view(viewProj);
    for (size_t k = 0; k < list.size(); ++k) {
        // Already drawn as an instance of an earlier entry.
        if (taken[k]) continue;
        const DrawEntry& e = list[k];
        const DrawItem& it = *e.item;
        GpuMesh* gm = meshFor(it.mesh);
        if (!gm || gm->indexCount == 0) continue;
        const Material& m = *it.material;
        // Features are switched on only when they can show, so that each surface runs the cheapest
        // shader that gives the right picture.
        unsigned features = static_cast<unsigned>(modeOf(m.shader));
        if (m.getFloat("_Cutoff", 0.0f) > 0.0f) features |= kAlphaTest;
        const bool shaded = m.shader == ShaderKind::Lit || m.shader == ShaderKind::Water;
        if (shaded && frameHasPoints_) features |= kPointLights;
        if (shaded && frameHasCookie_) features |= kCookie;
        // Surfaces that multiply or add only change the colour behind them, which has taken its
        // projectors already, so they get none themselves.
        const bool receives =
            proj.count > 0 && m.shader != ShaderKind::Multiply && m.shader != ShaderKind::Additive;
        uint32_t projMask = receives ? proj.maskFor(e) : 0u;
        // The key holds only how many projectors there are. Surfaces reached by different single
        // projectors share a program and differ just in the uniforms set by setProjectors().
        features |= static_cast<unsigned>(std::popcount(projMask)) << kProjShift;
        if (!instances[k].empty()) features |= kInstanced;
        if (shaded && m.getFloat("_Specular", m.shader == ShaderKind::Water ? 1.2f : 0.0f) > 0.0f)
            features |= kSpecular;
        if (m.shader == ShaderKind::Lit && m.texture(Material::kDetailTex)) features |= kDetail;
        if (m.shader == ShaderKind::Water && m.texture(Material::kShoreTex)) features |= kShore;
        // The program for these features with the material's uniforms and the projectors set.
        auto use = [&](unsigned f, uint32_t mask) {
            Program* wanted = &surfaceProgram(f);
            if (!wanted->id) return false;
            // Uniform values belong to the program. After a switch, the material and projectors
            // last sent went to another one, so both memories are cleared and everything is sent
            // again.
            if (wanted != prog) {
                prog = wanted;
                glUseProgram(prog->id);
                prepareSurface(*prog, frame, viewProj);
                lastMaterial = nullptr;
                proj.bound = ~0u;
            }
            // Materials are told apart by address, which is enough within a pass: the frame's
            // items are not changed while it is drawn.
            if (&m != lastMaterial) {
                lastMaterial = &m;
                setMaterial(*prog, m, e.transparent, f);
                // Water's texture only ripples the normal: one mipmap level at a time is enough there.
                if ((m.shader == ShaderKind::Water) != rippleSampled) {
                    rippleSampled = !rippleSampled;
                    // Sampler 0 gives the unit back to the texture's own filter and wrap settings.
                    glBindSampler(0, rippleSampled ? oneLevelSampler_ : 0);
                }
            }
            setProjectors(*prog, frame, proj, mask);
            return true;
        };
        // The same key with the projector count cleared, for the parts of a surface that no
        // projector reaches.
        const unsigned plain = features & ~(7u << kProjShift);
        // A big opaque surface (the terrain) draws the patches in view: those a projector reaches
        // with it, those near enough for the detail picture with it, the rest plainly. Outside a
        // projector's volume the projector leaves the colour as it is, and past the detail's fade
        // distance so does the detail, so the picture is the same.
        if (!transparentPass && instances[k].empty() && gm->indexCount >= 3 * kClusterTriangles &&
            clustersFor(*gm, *it.mesh)) {
            const Mat4& L = it.localToWorld;
            const float scale = maxScale(L);
            const bool detail = (features & kDetail) != 0;
            const float fade = std::max(m.getFloat("_DetailFade", 160.0f), 1.0f);
            const Vec3 eye = frame.camera.position;
            // Patches that need the same program and projectors, collected as index ranges for one
            // multi-draw. `end` is the index after the last range and `nearest` the smallest
            // distance of its patches.
            struct Group {
                unsigned features;
                uint32_t mask;
                float nearest;
                int end;
                std::vector<GLsizei> counts;
                std::vector<const void*> offsets;
            };
            std::vector<Group> groups;
            for (const Cluster& c : gm->clusters) {
                const Vec3 centre = L.multiplyPoint(c.centre);
                const float radius = c.radius * scale;
                if (!view.sphereVisible(centre, radius)) continue;
                uint32_t mask = 0;
                // Only projectors that reach the whole surface are tried again for the patch, so
                // the layer rule applied in maskFor() carries over.
                for (int i = 0; i < proj.count; ++i)
                    if ((projMask & (1u << i)) &&
                        proj.volumes[static_cast<size_t>(i)].sphereVisible(centre, radius))
                        mask |= 1u << i;
                // The least distance any point of the patch can have from the eye; it is negative
                // when the eye is inside the sphere.
                const float nearest = (centre - eye).length() - radius;
                // A little beyond the fade distance, 160.17 for a fade of 160, so that rounding
                // cannot drop the detail from a patch where it still shows faintly.
                const bool near = detail && nearest < fade * 1.001f + 0.01f;
                const unsigned f = (plain & ~kDetail) | (near ? kDetail : 0u) |
                                   static_cast<unsigned>(std::popcount(mask)) << kProjShift;
                auto g = std::find_if(groups.begin(), groups.end(),
                                      [&](const Group& x) { return x.features == f && x.mask == mask; });
                if (g == groups.end()) {
                    groups.push_back({f, mask, nearest, -1, {}, {}});
                    g = groups.end() - 1;
                }
                g->nearest = std::min(g->nearest, nearest);
                // Patches come in the order of the index buffer, so one that starts where the
                // group's last range ended lengthens it. A new group has end -1 and so always
                // opens its first range.
                if (c.first == g->end) {
                    g->counts.back() += c.count;
                } else {
                    g->counts.push_back(c.count);
                    g->offsets.push_back(
                        reinterpret_cast<const void*>(static_cast<size_t>(c.first) * sizeof(uint32_t)));
                }
                g->end = c.first + c.count;
            }
            // Near to far, so the depth test turns away what the nearer patches hide.
            std::sort(groups.begin(), groups.end(),
                      [](const Group& a, const Group& b) { return a.nearest < b.nearest; });
            const bool mirrored = determinant3(L) < 0;
            if (mirrored != frontMirrored) {
                frontMirrored = mirrored;
                glFrontFace(mirrored ? GL_CCW : GL_CW);
            }
            const auto nm = normalMatrix(L);
            for (const Group& g : groups) {
                // A shader variant that did not build drops just the patches that need it; the
                // others are still drawn.
                if (!use(g.features, g.mask)) continue;
                glBindVertexArray(gm->clusterVao);
                uniformMat4(prog->loc("uModel"), L);
                glUniformMatrix3fv(prog->loc("uNormalMat"), 1, GL_FALSE, nm.data());
                glMultiDrawElements(GL_TRIANGLES, g.counts.data(), GL_UNSIGNED_INT, g.offsets.data(),
                                    static_cast<GLsizei>(g.counts.size()));
                GLsizei n = 0;
                for (GLsizei c : g.counts)
                    n += c;
                countDraw(static_cast<uint64_t>(n / 3));
            }
            continue;
        }
        // A big surface that a projector reaches only in part (a blob shadow on the terrain) draws
        // the triangles it reaches with the projector and the rest without: outside the volume the
        // projector leaves the colour as it is, so the picture is the same and only the pixels it
        // can reach pay for it.
        if (!transparentPass && projMask != 0 && instances[k].empty() &&
            gm->indexCount >= 3 * kSplitTriangles) {
            splitByProjectors(*it.mesh, it.localToWorld, projMask, proj.mats, splitIndices_, splitReached_);
            const size_t reached = splitReached_;
            const size_t rest = splitIndices_.size() - reached;
            // Splitting pays only when both parts have triangles. If all are reached, the item
            // goes on to the ordinary draw with its projectors.
            if (reached > 0 && rest > 0) {
                const bool mirrored = determinant3(it.localToWorld) < 0;
                if (mirrored != frontMirrored) {
                    frontMirrored = mirrored;
                    glFrontFace(mirrored ? GL_CCW : GL_CW);
                }
                glBindVertexArray(gm->vao);
                // The mesh's vertex array takes these indices for the two draws, then its own again.
                if (!splitEbo_) glGenBuffers(1, &splitEbo_);
                // This changes the index buffer stored in the mesh's own vertex array. It has to
                // be put back after the two draws, or each later draw of the mesh would read these
                // indices.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, splitEbo_);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(splitIndices_.size() * sizeof(uint32_t)),
                             splitIndices_.data(), GL_STREAM_DRAW);
                const auto nm = normalMatrix(it.localToWorld);
                // Part 0 is the reached triangles with the projectors and part 1 the rest with the
                // plain shader. Together they hold each triangle once, so nothing is shaded twice.
                for (int part = 0; part < 2; ++part) {
                    if (!use(part == 0 ? features : plain, part == 0 ? projMask : 0u)) continue;
                    uniformMat4(prog->loc("uModel"), it.localToWorld);
                    glUniformMatrix3fv(prog->loc("uNormalMat"), 1, GL_FALSE, nm.data());
                    const size_t first = part == 0 ? 0 : reached, count = part == 0 ? reached : rest;
                    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                   reinterpret_cast<void*>(first * sizeof(uint32_t)));
                    countDraw(static_cast<uint64_t>(count / 3));
                }
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm->ebo);
                continue;
            }
            // The bounding sphere touched the volume but no triangle does, so the projectors are
            // dropped and the plain shader draws the surface.
            if (reached == 0) {
                features = plain;
                projMask = 0;
            }
        }
        // A surface of a few big triangles (a runway, a floor) that one projector reaches in part:
        // drawn whole with the plain program, then again with the projector's inside the screen
        // rectangle of the part it reaches. The second draw meets the same depths (the vertex
        // position is invariant across the programs), so it passes the depth test where the first
        // one showed and replaces those pixels; two draws, and only the rectangle pays twice.
        if (!transparentPass && std::popcount(projMask) == 1 && instances[k].empty() &&
            gm->indexCount < 3 * kSplitTriangles) {
            // The mask has a single bit here, and its position is the projector's number: mask 4
            // gives 2.
            const int pi = std::countr_zero(projMask);
            const int W = std::max(1, window_.drawableWidth()), H = std::max(1, window_.drawableHeight());
            const auto r =
                reachedRect(*it.mesh, it.localToWorld, proj.mats[static_cast<size_t>(pi)], viewProj, W, H);
            if (r[2] <= 0 || r[3] <= 0) {
                features = plain;
                // When the rectangle fills the window a second draw would save nothing, so the
                // item falls through to one ordinary draw with the projector.
                projMask = 0;
            } else if (r[2] < W || r[3] < H) {
                const bool mirrored = determinant3(it.localToWorld) < 0;
                if (mirrored != frontMirrored) {
                    frontMirrored = mirrored;
                    glFrontFace(mirrored ? GL_CCW : GL_CW);
                }
                glBindVertexArray(gm->vao);
                const auto nm = normalMatrix(it.localToWorld);
                for (int part = 0; part < 2; ++part) {
                    // The plain draw must come first: the second has equal depths, passes the
                    // less-or-equal test and replaces the colours. In the other order the plain
                    // colours would cover the projector's.
                    if (!use(part == 0 ? plain : features, part == 0 ? 0u : projMask)) continue;
                    if (part == 1) {
                        glEnable(GL_SCISSOR_TEST);
                        glScissor(r[0], r[1], r[2], r[3]);
                    }
                    uniformMat4(prog->loc("uModel"), it.localToWorld);
                    glUniformMatrix3fv(prog->loc("uNormalMat"), 1, GL_FALSE, nm.data());
                    glDrawElements(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr);
                    countDraw(static_cast<uint64_t>(gm->indexCount / 3));
                }
                // The scissor would otherwise go on cutting off all the surfaces drawn after this
                // one.
                glDisable(GL_SCISSOR_TEST);
                continue;
            }
        }
        if (!use(features, projMask)) continue;
        // A mirroring transform turns the triangles' winding on the screen around.
        const bool mirrored = determinant3(it.localToWorld) < 0;
        if (mirrored != frontMirrored) {
            frontMirrored = mirrored;
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
        glBindVertexArray(gm->vao);
        if (instances[k].empty()) {
            uniformMat4(prog->loc("uModel"), it.localToWorld);
            const auto nm = normalMatrix(it.localToWorld);
            glUniformMatrix3fv(prog->loc("uNormalMat"), 1, GL_FALSE, nm.data());
            glDrawElements(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr);
            countDraw(static_cast<uint64_t>(gm->indexCount / 3));
            continue;
        }
        // Matrices go into two flat arrays, 16 and 9 floats per instance, and the shader picks its
        // own by instance number. The entry itself comes first and then its group.
        models.clear();
        normals.clear();
        auto add = [&](const Mat4& m) {
            models.insert(models.end(), m.m, m.m + 16);
            const auto nm = normalMatrix(m);
            normals.insert(normals.end(), nm.begin(), nm.end());
        };
        add(it.localToWorld);
        for (size_t j : instances[k])
            add(list[j].item->localToWorld);
        // At most kMaxInstances, the size of the shader's arrays, because groupInstances() stops a
        // group there.
        const auto n = static_cast<GLsizei>(instances[k].size() + 1);
        glUniformMatrix4fv(prog->loc("uModels"), n, GL_FALSE, models.data());
        glUniformMatrix3fv(prog->loc("uNormalMats"), n, GL_FALSE, normals.data());
        glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr, n);
        countDraw(static_cast<uint64_t>(gm->indexCount / 3) * static_cast<uint64_t>(n));
    }
    glBindVertexArray(0);
    // Without this the sampler would stay on unit 0 and override the filter and wrap settings of
    // whatever is bound there next, such as overlay pictures.
    if (rippleSampled) glBindSampler(0, 0);
    glFrontFace(GL_CW);
    // Depth writing is turned on again because the last material may have been a blended one, and
    // a clear of the depth buffer depends on it.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

// Draws the screen's rectangles over the finished picture. Small pictures are redirected to the
// atlas, planOverlayRuns() groups quads that can share a draw, all corners go into one buffer in
// the order of the runs, and each run is drawn from its part of it.
void GlDevice::drawOverlay(const std::vector<OverlayQuad>& quads) {
    if (quads.empty()) return;
    const int w = std::max(1, window_.drawableWidth()), h = std::max(1, window_.drawableHeight());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlay_.id);
    glUniform2f(overlay_.loc("uScreen"), static_cast<float>(w), static_cast<float>(h));
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);

    // Small pictures and solid quads read from the atlas; quads that then draw alike go in one draw
    // where their order allows it.
    atlasQuads_ = quads;
    for (OverlayQuad& q : atlasQuads_) {
        const Texture* t = q.texture.get();
        // A picture without pixels is treated as none and drawn as a plain coloured quad.
        if (t && (t->width() <= 0 || t->height() <= 0)) t = nullptr;
        // Coordinates outside 0..1 rely on the picture repeating or clamping, and in the atlas
        // they would run into its neighbours. Pictures with hard pixels stay out too, as the atlas
        // is filtered linearly.
        const bool fits =
            !t || (t->width() <= kAtlasMaxWidth && t->height() <= kAtlasMaxHeight &&
                   t->filter == TextureFilter::Linear && q.uvMin.x >= 0 && q.uvMin.y >= 0 && q.uvMax.x <= 1 &&
                   q.uvMax.y <= 1 && q.uvMin.x <= 1 && q.uvMin.y <= 1 && q.uvMax.x >= 0 && q.uvMax.y >= 0);
        AtlasSlot slot;
        if (!fits) continue;
        if (!t) {
            slot = atlasWhite_;
        } else if (!atlasSlot(t, slot)) {
            // No room left: the quad keeps its own texture and is drawn from that.
            continue;
        }
        const float inv = 1.0f / static_cast<float>(kAtlasSize);
        if (!t) {
            // The middle of the white block.
            q.uvMin = q.uvMax =
                Vec2{(static_cast<float>(slot.x) + 2.0f) * inv, (static_cast<float>(slot.y) + 2.0f) * inv};
        } else {
            // Goes from the picture's 0..1 to its slot in atlas pixels and then to the atlas's
            // 0..1: in a slot at x = 8 and 30 wide, u = 0.5 is pixel 23.
            auto map = [&](Vec2 uv) {
                return Vec2{(static_cast<float>(slot.x) + uv.x * static_cast<float>(slot.w)) * inv,
                            (static_cast<float>(slot.y) + uv.y * static_cast<float>(slot.h)) * inv};
            };
            q.uvMin = map(q.uvMin);
            q.uvMax = map(q.uvMax);
        }
        q.texture = atlasKey_;
    }
    const std::vector<OverlayQuad>& drawn = atlasQuads_;
    // The runs are planned after the redirection, because quads now sharing the atlas can go
    // together where their own textures would have kept them apart.
    const std::vector<OverlayRun> runs = planOverlayRuns(drawn);
    overlayVerts_.clear();
    for (const OverlayRun& run : runs)
        for (size_t index : run.quads) {
            const OverlayQuad& q = drawn[index];
            const float x0 = q.x, y0 = q.y, x1 = q.x + q.w, y1 = q.y + q.h;
            const float u0 = q.uvMin.x, v0 = q.uvMin.y, u1 = q.uvMax.x, v1 = q.uvMax.y;
            const Color c = q.color;
            // Two triangles that share the diagonal from the lower left to the upper right corner,
            // each corner with its texture coordinate.
            float v[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                             {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
            // Turns the quad about its own centre by an angle in degrees. At 90 degrees a corner
            // to the right of the centre, (1, 0), goes to (0, 1). This happens in pixels, so the
            // shape is not distorted by the window's proportions.
            if (q.rotation != 0.0f) {
                const float a = q.rotation * 0.017453292f, ca = std::cos(a), sa = std::sin(a);
                const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
                for (auto& p : v) {
                    const float dx = p[0] - cx, dy = p[1] - cy;
                    p[0] = cx + dx * ca - dy * sa;
                    p[1] = cy + dx * sa + dy * ca;
                }
            }
            for (const auto& p : v)
                overlayVerts_.insert(overlayVerts_.end(), {p[0], p[1], p[2], p[3], c.r, c.g, c.b, c.a});
        }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayVerts_.size() * sizeof(float)),
                 overlayVerts_.data(), GL_STREAM_DRAW);

    // The position in the buffer in quads. It advances by each run's length, so this loop must go
    // through the runs in the order in which they were written.
    size_t start = 0;
    for (const OverlayRun& run : runs) {
        const OverlayQuad& first = drawn[run.quads.front()];
        const size_t count = run.quads.size();
        // The first quad speaks for the whole run, so quads in a run have to agree in clip
        // rectangle and texture. A clip without width or height means no clipping.
        if (first.clipW > 0 && first.clipH > 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(
                static_cast<GLint>(std::floor(first.clipX)), static_cast<GLint>(std::floor(first.clipY)),
                static_cast<GLsizei>(std::ceil(first.clipW)), static_cast<GLsizei>(std::ceil(first.clipH)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, first.texture == atlasKey_ ? atlas_ : textureFor(first.texture));
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start * 6), static_cast<GLsizei>(count * 6));
        countDraw(count * 2);
        start += count;
    }
    // Left on, the scissor would restrict whatever is drawn or cleared next.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Draws the frame's debug lines in world space with the camera's matrix. The depth test is off, so
// they show through surfaces, and nothing is kept between frames.
void GlDevice::drawLines(const std::vector<DebugLine>& lines, const Mat4& viewProj) {
    if (lines.empty()) return;
    lineVerts_.clear();
    for (const auto& l : lines)
        for (const Vec3& p : {l.from, l.to})
            lineVerts_.insert(lineVerts_.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
    glUseProgram(line_.id);
    uniformMat4(line_.loc("uViewProj"), viewProj);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVerts_.size() * sizeof(float)),
                 lineVerts_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() * 2));
    // The draw is counted, but lines add no triangles.
    countDraw(0);
    glBindVertexArray(0);
}

// Copies the window's back buffer to memory. It has to be called after render() and before
// swapBuffers(), since the back buffer's content is undefined after a swap. Rows come bottom
// first, as GL stores them.
ScreenPixels GlDevice::readScreen() {
    ScreenPixels p;
    p.width = std::max(1, window_.drawableWidth());
    p.height = std::max(1, window_.drawableHeight());
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are written without filler bytes, which is what the buffer's size assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // What blending left in the alpha channel has no meaning for a finished picture, so each pixel
    // is made opaque.
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        p.rgba[i] = 255;
    return p;
}

void GlDevice::swapBuffers() {
    window_.swap();
}

} // namespace kestrel
