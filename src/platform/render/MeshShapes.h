// Built-in meshes: the primitive shapes scene data names ("Box", "Sphere", ...) and height-field
// terrain. All are centred on the local origin, y up, with outward normals and texture coordinates.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/render/Mesh.h"

namespace kestrel::shapes {

/// Box of the given edge lengths (metres).
Mesh box(Vec3 size = {1, 1, 1});
Mesh sphere(float radius = 0.5f, int segments = 24, int rings = 16);
/// Upright cylinder (along y) with caps.
Mesh cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
/// Upright capsule; height includes the two hemispheres.
Mesh capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
/// Upright cone, base at y = -height/2, tip at +height/2.
Mesh cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
/// Flat horizontal plane facing +y, width along x, depth along z, split into cells.
Mesh plane(float width = 10.0f, float depth = 10.0f, int cellsX = 1, int cellsZ = 1);
/// Flat quad in the xy plane facing -z (towards a camera looking along +z).
Mesh quad(float width = 1.0f, float height = 1.0f);
/// Ring about the y axis: ringRadius to the tube centre, tubeRadius of the tube.
Mesh torus(float ringRadius = 0.5f, float tubeRadius = 0.2f, int segments = 32, int tubeSegments = 12);
/// Height-field terrain of cols × rows samples (row-major, x fastest) spread over sizeX × sizeZ metres,
/// centred on the origin; texture coordinates repeat every uvTile metres.
Mesh terrain(const std::vector<float>& heights, int cols, int rows, float sizeX, float sizeZ,
             float uvTile = 10.0f);
/// Terrain sampled from a height function of world x and z (metres).
Mesh terrain(const std::function<float(float, float)>& height, int cols, int rows, float sizeX, float sizeZ,
             float uvTile = 10.0f);

/// Built-in shape by the name scene data uses ("Box"/"Cube", "Sphere", "Cylinder", "Capsule", "Cone",
/// "Plane", "Quad", "Torus"; case-insensitive); nothing for an unknown name.
std::optional<Mesh> byName(std::string_view name);

/// Turns every triangle so its face normal agrees with its vertex normals (clockwise seen from outside).
void orientTriangles(Mesh& mesh);

} // namespace kestrel::shapes
