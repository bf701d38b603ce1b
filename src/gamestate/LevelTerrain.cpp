#include "gamestate/LevelTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/Texture.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {

float hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

float noise(float x, float y, int seed) {
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
    const float fx = x - fx0, fy = y - fy0;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed), c = hash(ix, iy + 1, seed),
                d = hash(ix + 1, iy + 1, seed);
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

/// Fractal noise in [-1, 1].
float fbm(float x, float y, int seed) {
    float v = 0, amp = 0.5f, f = 1;
    for (int i = 0; i < 4; ++i) {
        v += amp * noise(x * f, y * f, seed + i);
        amp *= 0.5f;
        f *= 2.0f;
    }
    return (v / 0.9375f) * 2.0f - 1.0f;
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// Height of the sample grid (samples x samples over size, centred) at x, z, bilinear between samples.
float sampledHeight(const std::vector<float>& heights, int samples, Vec2 size, float x, float z) {
    const float top = static_cast<float>(samples - 1);
    const float fx = std::clamp((x / size.x + 0.5f) * top, 0.0f, top);
    const float fz = std::clamp((z / size.y + 0.5f) * top, 0.0f, top);
    const int c = std::min(static_cast<int>(fx), samples - 2),
              r = std::min(static_cast<int>(fz), samples - 2);
    const float tx = fx - static_cast<float>(c), tz = fz - static_cast<float>(r);
    auto at = [&](int cc, int rr) {
        return heights[static_cast<size_t>(rr) * static_cast<size_t>(samples) + static_cast<size_t>(cc)];
    };
    return (at(c, r) * (1 - tx) + at(c + 1, r) * tx) * (1 - tz) +
           (at(c, r + 1) * (1 - tx) + at(c + 1, r + 1) * tx) * tz;
}

} // namespace

void TerrainHill::reflect(StructBuilder<TerrainHill>& b) {
    b.field("centre", &TerrainHill::centre);
    b.field("radius", &TerrainHill::radius);
    b.field("height", &TerrainHill::height);
}

float LevelTerrain::heightAt(float x, float z) const {
    float h = baseHeight + noiseHeight * fbm(x / noiseScale, z / noiseScale, seed);
    for (const TerrainHill& hill : hills) {
        const float dx = x - hill.centre.x, dz = z - hill.centre.y;
        const float r = std::max(hill.radius, 1.0f);
        h += hill.height * std::exp(-(dx * dx + dz * dz) / (r * r));
    }
    const float seaLen = std::sqrt(seaDirection.x * seaDirection.x + seaDirection.y * seaDirection.y);
    if (seaLen > 1e-5f) {
        const float out = ((x - seaPoint.x) * seaDirection.x + (z - seaPoint.y) * seaDirection.y) / seaLen;
        h -= seaDepth * smoothstep(-0.5f * shoreWidth, 0.5f * shoreWidth, out);
    }
    // The runway strip: flat at 0, blended into the land around it.
    const float ox = std::max(std::fabs(x - flatCentre.x) - flatHalfSize.x, 0.0f);
    const float oz = std::max(std::fabs(z - flatCentre.y) - flatHalfSize.y, 0.0f);
    const float away = std::sqrt(ox * ox + oz * oz);
    const float keep = smoothstep(0.0f, std::max(flatBlend, 1.0f), away);
    return h * keep;
}

float LevelTerrain::maxSlope() const {
    // Each part's steepest slope: the noise's smoothed cells change by at most 1.5 per cell across
    // an axis (both axes together: times the square root of 2), summed over the octaves; a hill's
    // bell is steepest at sqrt(2)/r e^(-1/2) of its height; the shore's and the runway blend's
    // smoothsteps at 1.5 over their widths (the blend scales the whole height).
    const float noiseSlope = std::fabs(noiseHeight) * (2.0f / 0.9375f) * 4.0f * 0.5f * 1.5f *
                             std::sqrt(2.0f) / std::fabs(noiseScale);
    float hillsSlope = 0.0f, highest = std::fabs(baseHeight) + std::fabs(noiseHeight);
    for (const TerrainHill& hill : hills) {
        hillsSlope +=
            std::fabs(hill.height) * std::sqrt(2.0f) * std::exp(-0.5f) / std::max(hill.radius, 1.0f);
        highest += std::fabs(hill.height);
    }
    const bool sea = std::sqrt(seaDirection.x * seaDirection.x + seaDirection.y * seaDirection.y) > 1e-5f;
    const float seaSlope = sea ? std::fabs(seaDepth) * 1.5f / std::fabs(shoreWidth) : 0.0f;
    if (sea) highest += std::fabs(seaDepth);
    const float blendSlope = 1.5f / std::max(flatBlend, 1.0f) * highest;
    // A quarter more, for the rounding of single precision.
    return 1.25f * (noiseSlope + hillsSlope + seaSlope + blendSlope);
}

float LevelTerrain::slopeWithin(float x0, float z0, float x1, float z1) const {
    // The same parts as maxSlope, each taken at its steepest within the rectangle only.
    const float noiseSlope = std::fabs(noiseHeight) * (2.0f / 0.9375f) * 4.0f * 0.5f * 1.5f *
                             std::sqrt(2.0f) / std::fabs(noiseScale);
    // Distance from c to the interval lo..hi, and to its far end.
    auto nearest = [](float c, float lo, float hi) { return std::max({lo - c, c - hi, 0.0f}); };
    auto farthest = [](float c, float lo, float hi) {
        return std::max(std::fabs(c - lo), std::fabs(c - hi));
    };
    float hillsSlope = 0.0f, highest = std::fabs(baseHeight) + std::fabs(noiseHeight);
    for (const TerrainHill& hill : hills) {
        // The bell's slope 2 d / r² e^(-d²/r²) |height| rises up to d = r / sqrt(2), then falls.
        const float r = std::max(hill.radius, 1.0f);
        const float dx0 = nearest(hill.centre.x, x0, x1), dz0 = nearest(hill.centre.y, z0, z1);
        const float dx1 = farthest(hill.centre.x, x0, x1), dz1 = farthest(hill.centre.y, z0, z1);
        const float d = std::clamp(r / std::sqrt(2.0f), std::sqrt(dx0 * dx0 + dz0 * dz0),
                                   std::sqrt(dx1 * dx1 + dz1 * dz1));
        hillsSlope += std::fabs(hill.height) * 2.0f * d / (r * r) * std::exp(-(d * d) / (r * r));
        highest += std::fabs(hill.height);
    }
    float seaSlope = 0.0f;
    const float seaLen = std::sqrt(seaDirection.x * seaDirection.x + seaDirection.y * seaDirection.y);
    if (seaLen > 1e-5f) {
        highest += std::fabs(seaDepth);
        // How far out to sea the corners lie; the shore bends the ground only within its band.
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (int k = 0; k < 4; ++k) {
            const float x = k & 1 ? x1 : x0, z = k & 2 ? z1 : z0;
            const float out =
                ((x - seaPoint.x) * seaDirection.x + (z - seaPoint.y) * seaDirection.y) / seaLen;
            lo = std::min(lo, out);
            hi = std::max(hi, out);
        }
        const float half = 0.5f * std::fabs(shoreWidth);
        if (hi >= -half && lo <= half) seaSlope = std::fabs(seaDepth) * 1.5f / std::fabs(shoreWidth);
    }
    // The runway's blend changes the ground only closer to the strip than its width.
    const float blend = std::max(flatBlend, 1.0f);
    const float ox = std::max(nearest(flatCentre.x, x0, x1) - flatHalfSize.x, 0.0f);
    const float oz = std::max(nearest(flatCentre.y, z0, z1) - flatHalfSize.y, 0.0f);
    const float blendSlope = std::sqrt(ox * ox + oz * oz) >= blend ? 0.0f : 1.5f / blend * highest;
    const float s = 1.25f * (noiseSlope + hillsSlope + seaSlope + blendSlope);
    return std::isfinite(s) ? s : std::numeric_limits<float>::infinity();
}

float LevelTerrain::heightBound(float x, float z) const {
    constexpr float kInfinite = std::numeric_limits<float>::infinity();
    if (!grid_ || !std::isfinite(slope_)) return kInfinite;
    const HeightFieldData& g = *grid_;
    const float fx = (x + 0.5f * size.x) / g.cellSize.x, fz = (z + 0.5f * size.y) / g.cellSize.z;
    if (!(fx >= 0.0f && fz >= 0.0f && fx <= float(g.columns - 1) && fz <= float(g.rows - 1)))
        return kInfinite;
    const int c = std::min(int(fx), g.columns - 2), r = std::min(int(fz), g.rows - 2);
    // From each corner of the cell the ground can rise at most the cell's slope per metre.
    const float slope = cellSlopes_[std::size_t(r) * std::size_t(g.columns - 1) + std::size_t(c)];
    // The corners in the order (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1); two columns and two
    // rows give each distance along x and along z twice.
    const float dx0 = (fx - float(c)) * g.cellSize.x, dx1 = (fx - float(c + 1)) * g.cellSize.x;
    const float dz0 = (fz - float(r)) * g.cellSize.z, dz1 = (fz - float(r + 1)) * g.cellSize.z;
    const float xx0 = dx0 * dx0, xx1 = dx1 * dx1, zz0 = dz0 * dz0, zz1 = dz1 * dz1;
    const float* row0 = &g.heights[std::size_t(r) * std::size_t(g.columns) + std::size_t(c)];
    const float* row1 = row0 + g.columns;
    float bound = std::min(kInfinite, row0[0] + slope * std::sqrt(xx0 + zz0));
    bound = std::min(bound, row0[1] + slope * std::sqrt(xx1 + zz0));
    bound = std::min(bound, row1[0] + slope * std::sqrt(xx0 + zz1));
    bound = std::min(bound, row1[1] + slope * std::sqrt(xx1 + zz1));
    return bound + 0.1f + 1e-4f * std::fabs(bound);
}

std::shared_ptr<Texture> LevelTerrain::paint(const std::vector<float>& heights, int samples) const {
    const int n = std::clamp(textureSize, 16, 2048);
    auto tex = std::make_shared<Texture>(n, n);
    tex->setName("LevelTerrain:" + object().name());
    auto& px = tex->editPixels();
    // Heights come from the sample grid (bilinear), not from heightAt: painting is then a small part
    // of loading a level.
    auto sampled = [&](float x, float z) { return sampledHeight(heights, samples, size, x, z); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Texture coordinates are world x and z over the extent, so pixel (0, 0) lies at the
            // middle of the terrain and the picture wraps once across it.
            float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            float v = (static_cast<float>(j) + 0.5f) / static_cast<float>(n);
            if (u >= 0.5f) u -= 1.0f;
            if (v >= 0.5f) v -= 1.0f;
            const float x = u * size.x, z = v * size.y;
            const float h = sampled(x, z);
            const float grain = noise(x / 25.0f, z / 25.0f, seed + 7);
            Color c = Color::lerp(sandColor, grassColor, smoothstep(sandHeight - 1.5f, sandHeight + 2.0f, h));
            c = Color::lerp(c, rockColor,
                            smoothstep(rockHeight - 30.0f, rockHeight + 30.0f, h + 40.0f * (grain - 0.5f)));
            c = Color::lerp(c, snowColor,
                            smoothstep(snowHeight - 15.0f, snowHeight + 15.0f, h + 30.0f * (grain - 0.5f)));
            const float k = 0.85f + 0.3f * grain;
            uint8_t* p = &px[(static_cast<size_t>(j) * static_cast<size_t>(n) + static_cast<size_t>(i)) * 4];
            p[0] = static_cast<uint8_t>(std::clamp(c.r * k, 0.0f, 1.0f) * 255.0f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g * k, 0.0f, 1.0f) * 255.0f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b * k, 0.0f, 1.0f) * 255.0f);
            p[3] = 255;
        }
    }
    return tex;
}

std::shared_ptr<Texture> LevelTerrain::shoreMap(const std::vector<float>& heights, int samples,
                                                float waterY) const {
    const int n = std::clamp(shoreMapSize, 16, 2048);
    auto tex = std::make_shared<Texture>(n, n);
    tex->setName("LevelTerrain:" + object().name() + ":shore");
    tex->wrap = TextureWrap::Clamp;
    tex->mipmaps = false; // read without them (a smooth field: nothing to alias)
    auto& px = tex->editPixels();
    const float depthScale = 1.0f / std::max(shoreDepth, 0.1f);
    // Texel centres span the extent from corner to corner, the way the water shader reads the map.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = ((static_cast<float>(i) + 0.5f) / static_cast<float>(n) - 0.5f) * size.x;
            const float z = ((static_cast<float>(j) + 0.5f) / static_cast<float>(n) - 0.5f) * size.y;
            const float depth =
                std::clamp((waterY - sampledHeight(heights, samples, size, x, z)) * depthScale, 0.0f, 1.0f);
            uint8_t* p = &px[(static_cast<size_t>(j) * static_cast<size_t>(n) + static_cast<size_t>(i)) * 4];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(depth * 255.0f));
            p[3] = 255;
        }
    return tex;
}

void LevelTerrain::onLoad() {
    if (samples < 2 || size.x <= 0 || size.y <= 0) {
        log::warning("LevelTerrain on \"" + object().name() +
                     "\": needs at least 2 samples and a positive size");
        return;
    }
    const int n = std::min(samples, 1025);
    auto field = std::make_shared<HeightFieldData>();
    field->columns = n;
    field->rows = n;
    field->cellSize = {size.x / static_cast<float>(n - 1), 1.0f, size.y / static_cast<float>(n - 1)};
    field->heights.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            field->heights[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)] =
                heightAt(-0.5f * size.x + static_cast<float>(c) * field->cellSize.x,
                         -0.5f * size.y + static_cast<float>(r) * field->cellSize.z);

    auto& filter = object().getBehaviour<MeshFilter>() ? *object().getBehaviour<MeshFilter>()
                                                       : object().addBehaviour<MeshFilter>();
    filter.setSharedMesh(
        std::make_shared<const Mesh>(shapes::terrain(field->heights, n, n, size.x, size.y, size.x)));
    auto& renderer = object().getBehaviour<MeshRenderer>() ? *object().getBehaviour<MeshRenderer>()
                                                           : object().addBehaviour<MeshRenderer>();
    renderer.texture = paint(field->heights, n);

    auto& collider = object().getBehaviour<TerrainCollider>() ? *object().getBehaviour<TerrainCollider>()
                                                              : object().addBehaviour<TerrainCollider>();
    // The height field puts its first sample at the collider's origin; the mesh is centred.
    collider.center = {-0.5f * size.x, 0.0f, -0.5f * size.y};
    collider.setHeightField(field);
    grid_ = field;
    slope_ = maxSlope();
    // Each cell a little larger than it is, for the rounding of the cell's bounds.
    const int cellsX = n - 1, cellsZ = n - 1;
    cellSlopes_.assign(std::size_t(cellsX) * std::size_t(cellsZ), slope_);
    const float padX = 0.01f * field->cellSize.x, padZ = 0.01f * field->cellSize.z;
    for (int r = 0; r < cellsZ; ++r)
        for (int c = 0; c < cellsX; ++c) {
            const float x0 = -0.5f * size.x + float(c) * field->cellSize.x - padX;
            const float z0 = -0.5f * size.y + float(r) * field->cellSize.z - padZ;
            const float s =
                slopeWithin(x0, z0, x0 + field->cellSize.x + 2 * padX, z0 + field->cellSize.z + 2 * padZ);
            if (s < slope_) cellSlopes_[std::size_t(r) * std::size_t(cellsX) + std::size_t(c)] = s;
        }

    if (water) {
        // The map lies over the terrain's extent in world x and z; beyond it the edge texels repeat.
        const Vec3 at = object().transform().position();
        const float waterY = water->object().transform().position().y - at.y;
        Material& m = water->material();
        m.setTexture(Material::kShoreTex, shoreMap(field->heights, n, waterY));
        m.setFloat("_ShoreMinX", at.x - 0.5f * size.x);
        m.setFloat("_ShoreMinZ", at.z - 0.5f * size.y);
        m.setFloat("_ShoreSizeX", size.x);
        m.setFloat("_ShoreSizeZ", size.y);
    }
}

KESTREL_BEHAVIOUR(LevelTerrain, "LevelTerrain", [](auto& t) {
    t.field("size", &LevelTerrain::size);
    t.field("samples", &LevelTerrain::samples);
    t.field("baseHeight", &LevelTerrain::baseHeight);
    t.field("noiseHeight", &LevelTerrain::noiseHeight);
    t.field("noiseScale", &LevelTerrain::noiseScale);
    t.field("seed", &LevelTerrain::seed);
    t.field("hills", &LevelTerrain::hills);
    t.field("seaPoint", &LevelTerrain::seaPoint);
    t.field("seaDirection", &LevelTerrain::seaDirection);
    t.field("seaDepth", &LevelTerrain::seaDepth);
    t.field("shoreWidth", &LevelTerrain::shoreWidth);
    t.field("flatCentre", &LevelTerrain::flatCentre);
    t.field("flatHalfSize", &LevelTerrain::flatHalfSize);
    t.field("flatBlend", &LevelTerrain::flatBlend);
    t.field("sandColor", &LevelTerrain::sandColor);
    t.field("grassColor", &LevelTerrain::grassColor);
    t.field("rockColor", &LevelTerrain::rockColor);
    t.field("snowColor", &LevelTerrain::snowColor);
    t.field("sandHeight", &LevelTerrain::sandHeight);
    t.field("rockHeight", &LevelTerrain::rockHeight);
    t.field("snowHeight", &LevelTerrain::snowHeight);
    t.field("textureSize", &LevelTerrain::textureSize);
    t.field("water", &LevelTerrain::water);
    t.field("shoreDepth", &LevelTerrain::shoreDepth);
    t.field("shoreMapSize", &LevelTerrain::shoreMapSize);
});

} // namespace kestrel
