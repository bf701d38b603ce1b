/*
 * Generates the built-in solids and surfaces as meshes. Shapes fill a Builder with vertices and
 * indices, often by sampling a parametric surface over a grid, and finish() turns it into a Mesh.
 * Generators need not care about winding order: finish() flips triangles that disagree with their
 * normals, so outward normals are what a new shape has to supply. Shapes can also be made by name
 * with default sizes.
 */
#include "platform/render/MeshShapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "math/MathUtil.h"
#include "math/TextCase.h"

namespace kestrel::shapes {

namespace {

// p, n and uv run in parallel and grow together through vertex(); idx refers into them. finish()
// moves the arrays out, so a builder makes one mesh.
struct Builder {
    std::vector<Vec3> p, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;

    uint32_t vertex(Vec3 pos, Vec3 normal, Vec2 t) {
        p.push_back(pos);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<uint32_t>(p.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
    void quadIdx(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    /// A grid of (cols+1) × (rows+1) vertices from a parametric surface; u and v run 0..1.
    void grid(int cols, int rows, const std::function<void(float, float, Vec3&, Vec3&)>& f,
              Vec2 uvScale = {1, 1}) {
        // Indices start after the vertices already present, so one builder can hold several
        // pieces.
        const auto base = static_cast<uint32_t>(p.size());
        for (int r = 0; r <= rows; ++r) {
            // Both u = 0 and u = 1 get a vertex, so a closed surface has two columns at its seam
            // and the texture ends at 1 there instead of running backwards. cols and rows must be
            // at least 1 for the divisions.
            for (int c = 0; c <= cols; ++c) {
                const float u = static_cast<float>(c) / static_cast<float>(cols);
                const float v = static_cast<float>(r) / static_cast<float>(rows);
                Vec3 pos, nor;
                f(u, v, pos, nor);
                vertex(pos, nor, {u * uvScale.x, v * uvScale.y});
            }
        }
        const auto stride = static_cast<uint32_t>(cols + 1);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                // With 2 columns the stride is 3, so the cell at row 1, column 0 uses vertices 3,
                // 4, 7 and 6.
                const uint32_t a = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
                quadIdx(a, a + 1, a + stride + 1, a + stride);
            }
        }
    }
    Mesh finish(const char* name) {
        Mesh m;
        m.setName(name);
        m.setPositions(std::move(p));
        m.setNormals(std::move(n));
        m.setUvs(std::move(uv));
        m.setIndices(std::move(idx));
        // Needs positions, normals and indices in place, so it comes after the setters.
        orientTriangles(m);
        m.recalculateBounds();
        return m;
    }
};

// The same index order serves both caps; orientTriangles turns the one that faces the wrong way.
void disc(Builder& b, float radius, float y, int segments, bool up) {
    const Vec3 normal{0, up ? 1.0f : -1.0f, 0};
    const uint32_t centre = b.vertex({0, y, 0}, normal, {0.5f, 0.5f});
    const auto first = static_cast<uint32_t>(b.p.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float x = std::cos(a), z = std::sin(a);
        b.vertex({x * radius, y, z * radius}, normal, {0.5f + 0.5f * x, 0.5f + 0.5f * z});
    }
    for (int i = 0; i < segments; ++i)
        b.tri(centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>(i) + 1);
}

} // namespace

void orientTriangles(Mesh& mesh) {
    const auto& p = mesh.positions();
    const auto& n = mesh.normals();
    if (n.size() != p.size()) return;
    std::vector<uint32_t> idx = mesh.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vec3 a = p[idx[i]], b = p[idx[i + 1]], c = p[idx[i + 2]];
        const Vec3 face = Vec3::cross(b - a, c - a);
        const Vec3 avg = n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]];
        // Only the sign matters, so the normals are summed without dividing. For (0,0,0), (1,0,0),
        // (0,0,1) the cross product is (0,-1,0); with normals pointing up the dot product is -3,
        // and swapping two corners turns the face up. Triangles without area give 0 and stay as
        // they are.
        if (Vec3::dot(face, avg) < 0) std::swap(idx[i + 1], idx[i + 2]);
    }
    mesh.setIndices(std::move(idx));
}

// Each face has its own four vertices, 24 in all, because a shared corner could hold only one
// normal and the edges would shade round.
Mesh box(Vec3 size) {
    Builder b;
    const Vec3 h = size * 0.5f;
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                          {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                          {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const Face& f : faces) {
        auto corner = [&](float su, float sv) {
            const Vec3 d = f.n + f.u * su + f.v * sv;
            return Vec3{d.x * h.x, d.y * h.y, d.z * h.z};
        };
        const uint32_t a = b.vertex(corner(-1, -1), f.n, {0, 0});
        const uint32_t c1 = b.vertex(corner(1, -1), f.n, {1, 0});
        const uint32_t c2 = b.vertex(corner(1, 1), f.n, {1, 1});
        const uint32_t c3 = b.vertex(corner(-1, 1), f.n, {0, 1});
        b.quadIdx(a, c1, c2, c3);
    }
    return b.finish("Box");
}

Mesh sphere(float radius, int segments, int rings) {
    Builder b;
    b.grid(segments, rings, [&](float u, float v, Vec3& pos, Vec3& nor) {
        // phi climbs from 0 at the bottom pole to pi at the top, hence the minus on the cosine. A
        // pole row's vertices share one point, so one triangle in each cell there has practically
        // no area.
        const float theta = u * 2 * kPi, phi = v * kPi;
        nor = {std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta)};
        pos = nor * radius;
    });
    return b.finish("Sphere");
}

Mesh cylinder(float radius, float height, int segments) {
    Builder b;
    const float h = height * 0.5f;
    b.grid(segments, 1, [&](float u, float v, Vec3& pos, Vec3& nor) {
        const float a = u * 2 * kPi;
        nor = {std::cos(a), 0, std::sin(a)};
        pos = {nor.x * radius, -h + v * height, nor.z * radius};
    });
    disc(b, radius, h, segments, true);
    disc(b, radius, -h, segments, false);
    return b.finish("Cylinder");
}

Mesh capsule(float radius, float height, int segments, int rings) {
    Builder b;
    // Half the length between the hemispheres: height 2 and radius 0.5 give 0.5, with poles at -1
    // and 1. A height under twice the radius gives 0, a plain sphere.
    const float straight = std::max(0.0f, height * 0.5f - radius);
    // One grid from the bottom pole to the top pole; the equator row is doubled to hold the straight part.
    const int total = 2 * rings + 1;
    b.grid(segments, total, [&](float u, float v, Vec3& pos, Vec3& nor) {
        const float theta = u * 2 * kPi;
        // The grid passes only v, so the row is recovered from it; rounding absorbs float error
        // that truncation could turn into the row below.
        const int row = static_cast<int>(std::lround(v * static_cast<float>(total)));
        float phi;
        float yOffset;
        // With 4 rings, rows 4 and 5 both have phi = pi / 2 but opposite offsets, and the cells
        // between them form the straight wall.
        if (row <= rings) {
            phi = static_cast<float>(row) / static_cast<float>(rings) * kPi * 0.5f;
            yOffset = -straight;
        } else {
            phi = kPi * 0.5f + static_cast<float>(row - rings - 1) / static_cast<float>(rings) * kPi * 0.5f;
            yOffset = straight;
        }
        nor = {std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta)};
        pos = nor * radius + Vec3{0, yOffset, 0};
    });
    return b.finish("Capsule");
}

Mesh cone(float radius, float height, int segments) {
    Builder b;
    const float h = height * 0.5f;
    // Tilts the side normal to stand square on the slant: for radius 3 and height 4, (1, 0.75)
    // against the slant (-3, 4) gives 0. height must not be 0.
    const float slope = radius / height;
    b.grid(segments, 1, [&](float u, float v, Vec3& pos, Vec3& nor) {
        const float a = u * 2 * kPi;
        nor = Vec3{std::cos(a), slope, std::sin(a)}.normalized();
        const float r = radius * (1 - v);
        pos = {std::cos(a) * r, -h + v * height, std::sin(a) * r};
    });
    disc(b, radius, -h, segments, false);
    return b.finish("Cone");
}

Mesh plane(float width, float depth, int cellsX, int cellsZ) {
    Builder b;
    b.grid(std::max(1, cellsX), std::max(1, cellsZ), [&](float u, float v, Vec3& pos, Vec3& nor) {
        pos = {(u - 0.5f) * width, 0, (v - 0.5f) * depth};
        nor = {0, 1, 0};
    });
    return b.finish("Plane");
}

Mesh quad(float width, float height) {
    Builder b;
    b.grid(1, 1, [&](float u, float v, Vec3& pos, Vec3& nor) {
        pos = {(u - 0.5f) * width, (v - 0.5f) * height, 0};
        nor = {0, 0, -1};
    });
    return b.finish("Quad");
}

Mesh torus(float ringRadius, float tubeRadius, int segments, int tubeSegments) {
    Builder b;
    b.grid(segments, tubeSegments, [&](float u, float v, Vec3& pos, Vec3& nor) {
        const float a = u * 2 * kPi, t = v * 2 * kPi;
        const Vec3 ringDir{std::cos(a), 0, std::sin(a)};
        // The normal swings in the plane of ringDir and y: ring 2 and tube 0.5 put the surface 2.5
        // from the axis at t = 0 and 1.5 at t = pi.
        nor = ringDir * std::cos(t) + Vec3{0, std::sin(t), 0};
        pos = ringDir * ringRadius + nor * tubeRadius;
    });
    return b.finish("Torus");
}

Mesh terrain(const std::vector<float>& heights, int cols, int rows, float sizeX, float sizeZ, float uvTile) {
    if (cols < 2 || rows < 2 || heights.size() < static_cast<size_t>(cols) * static_cast<size_t>(rows))
        return Mesh{};
    Builder b;
    const float dx = sizeX / static_cast<float>(cols - 1), dz = sizeZ / static_cast<float>(rows - 1);
    auto hAt = [&](int c, int r) {
        c = std::clamp(c, 0, cols - 1);
        r = std::clamp(r, 0, rows - 1);
        return heights[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const float x = -sizeX * 0.5f + static_cast<float>(c) * dx;
            const float z = -sizeZ * 0.5f + static_cast<float>(r) * dz;
            // Slope from the samples on either side: 2 on the left, 4 on the right and dx = 1 give
            // x = -1, so the normal leans away from the rise.
            const Vec3 n = Vec3{(hAt(c - 1, r) - hAt(c + 1, r)) / (2 * dx), 1.0f,
                                (hAt(c, r - 1) - hAt(c, r + 1)) / (2 * dz)}
                               .normalized();
            // Texture coordinates come from metres, so a larger terrain repeats the picture
            // instead of stretching it: x = 25 with uvTile 10 gives 2.5.
            b.vertex({x, hAt(c, r), z}, n, {x / uvTile, z / uvTile});
        }
    }
    // Here cols counts vertices, not cells, so the stride is cols and not cols + 1 as in grid().
    const auto stride = static_cast<uint32_t>(cols);
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < cols; ++c) {
            const uint32_t a = static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
            b.quadIdx(a, a + 1, a + stride + 1, a + stride);
        }
    }
    return b.finish("Terrain");
}

Mesh terrain(const std::function<float(float, float)>& height, int cols, int rows, float sizeX, float sizeZ,
             float uvTile) {
    // Checked before sizing the array, as a negative count would become a huge size_t, and before
    // the division by cols - 1.
    if (cols < 2 || rows < 2) return Mesh{};
    std::vector<float> h(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const float x = -sizeX * 0.5f + sizeX * static_cast<float>(c) / static_cast<float>(cols - 1);
            const float z = -sizeZ * 0.5f + sizeZ * static_cast<float>(r) / static_cast<float>(rows - 1);
            h[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] = height(x, z);
        }
    }
    return terrain(h, cols, rows, sizeX, sizeZ, uvTile);
}

// Case does not matter, and sizes are the defaults. Terrain has no entry because it needs heights,
// so it returns nullopt like an unknown name.
std::optional<Mesh> byName(std::string_view name) {
    const std::string n = lowerCase(name);
    if (n == "box" || n == "cube") return box();
    if (n == "sphere") return sphere();
    if (n == "cylinder") return cylinder();
    if (n == "capsule") return capsule();
    if (n == "cone") return cone();
    if (n == "plane") return plane();
    if (n == "quad") return quad();
    if (n == "torus") return torus();
    return std::nullopt;
}

} // namespace kestrel::shapes
