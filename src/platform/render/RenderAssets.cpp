// Loaders of the drawing assets: textures and sprites from image files, materials from JSON, meshes
// from OBJ or JSON. Every error names the file and the fault.
#include <cmath>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "math/TextCase.h"
#include "platform/data/AssetFile.h"
#include "platform/data/JsonText.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/Texture.h"

namespace kestrel {

// The store goes unused because a texture file refers to no other asset.
Result<Asset<Texture>> AssetLoader<Texture>::load(const std::filesystem::path& file, AssetStore&) {
    auto tex = Texture::load(file);
    if (!tex) return Error{tex.error()};
    return Asset<Texture>(std::move(tex).value());
}

// The image is requested through the store rather than decoded here, and the sprite holds the
// texture it gets back. A texture that fails to load fails the sprite with the same error text.
Result<Asset<Sprite>> AssetLoader<Sprite>::load(const std::filesystem::path& file, AssetStore& assets) {
    auto tex = assets.load<Texture>(file.string());
    if (!tex) return Error{tex.error()};
    auto s = std::make_shared<Sprite>();
    s->texture = tex.value();
    return Asset<Sprite>(std::move(s));
}

namespace {

// Takes "#rrggbb", "#rrggbbaa" or an array of three or four numbers. The output is written only
// once the whole value has been accepted, so a fault leaves the caller's colour as it was.
bool readColor(const nlohmann::json& j, Color& out) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        // Each digit is checked first because stoul stops quietly at the first character it can't
        // use: "#12zz34" would otherwise be read as 0x12.
        for (size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        unsigned long v = std::stoul(s.substr(1), nullptr, 16);
        // Six digits get an opaque alpha byte, so both lengths share the shifts below: "#ff8000"
        // becomes 0xff8000ff, which gives 255, 128, 0, 255.
        if (s.size() == 7) v = (v << 8) | 0xff;
        out = Color::fromBytes(static_cast<int>((v >> 24) & 0xff), static_cast<int>((v >> 16) & 0xff),
                               static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff));
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    // Alpha starts at 1, so [1, 0, 0] is opaque red. Array numbers are used as they stand, neither
    // scaled from bytes nor clamped.
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
    }
    out = Color{v[0], v[1], v[2], v[3]};
    return true;
}

bool readVec2(const nlohmann::json& j, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

} // namespace

// Starts from a default Material and overrides only what the file mentions, so an absent key keeps
// its default. The first fault ends the load, and the half-filled material is dropped. An unknown
// key is a fault too, which makes a misspelt setting show up instead of being ignored.
Result<Asset<Material>> AssetLoader<Material>::load(const std::filesystem::path& file, AssetStore& assets) {
    const auto text = readAssetFile(file, "material", AssetLimits::kMaterialBytes);
    if (!text) return Error{text.error()};
    const std::string where = file.string();
    auto parsed = parseJsonText(text.value(), where);
    if (!parsed) return Error{parsed.error()};
    const nlohmann::json& j = parsed.value();
    if (!j.is_object()) return Error{where + ": expected an object"};
    auto m = std::make_shared<Material>();
    m->name = file.stem().string();
    // Returns the full result type, so that each branch below can report a fault and leave the
    // loader in one statement.
    auto fail = [&](const std::string& key, const std::string& what) -> Result<Asset<Material>> {
        return Error{where + ": \"" + key + "\": " + what};
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        if (key == "shader") {
            static const std::pair<const char*, ShaderKind> kinds[] = {{"Lit", ShaderKind::Lit},
                                                                       {"Unlit", ShaderKind::Unlit},
                                                                       {"Water", ShaderKind::Water},
                                                                       {"Multiply", ShaderKind::Multiply},
                                                                       {"Additive", ShaderKind::Additive}};
            bool found = false;
            // The string test has to come before get, which throws for another JSON type; a number
            // here therefore ends in the ordinary "expected one of" error. Names are matched with
            // case.
            for (const auto& [n, k] : kinds)
                if (v.is_string() && v.get<std::string>() == n) {
                    m->shader = k;
                    found = true;
                }
            if (!found) return fail(key, "expected one of Lit, Unlit, Water, Multiply, Additive");
        } else if (key == "blend") {
            if (v == "Opaque")
                m->blend = BlendMode::Opaque;
            else if (v == "Transparent")
                m->blend = BlendMode::Transparent;
            else if (v == "Additive")
                m->blend = BlendMode::Additive;
            else
                return fail(key, "expected one of Opaque, Transparent, Additive");
        } else if (key == "color") {
            if (!readColor(v, m->color)) return fail(key, "expected [r, g, b, a] or \"#rrggbb\"");
        } else if (key == "texture" || key == "textures") {
            // The short form is rewritten as an object with the single entry kMainTex, so one loop
            // serves both keys. A non-string value under "texture" is then caught by the path
            // check inside the loop.
            nlohmann::json list = key == "texture" ? nlohmann::json{{Material::kMainTex, v}} : v;
            if (!list.is_object()) return fail(key, "expected an object of texture names and paths");
            for (auto t = list.begin(); t != list.end(); ++t) {
                if (!t.value().is_string()) return fail(key, "expected a texture path");
                // The path is handed to the store exactly as written in the material; it isn't
                // joined to the material's own folder here.
                auto tex = assets.load<Texture>(t.value().get<std::string>());
                if (!tex) return fail(key, tex.error());
                m->setTexture(t.key(), tex.value());
            }
        } else if (key == "offset" || key == "scale") {
            Vec2 o;
            if (!readVec2(v, o)) return fail(key, "expected [u, v]");
            if (key == "offset")
                m->setTextureOffset(o);
            else
                m->setTextureScale(o);
        } else if (key == "floats") {
            if (!v.is_object()) return fail(key, "expected an object of names and numbers");
            for (auto f = v.begin(); f != v.end(); ++f) {
                // The error key is the dotted path, so a bad entry "gloss" is reported as
                // "floats.gloss" and can be found among its neighbours.
                if (!f.value().is_number()) return fail(key + "." + f.key(), "expected a number");
                m->setFloat(f.key(), f.value().get<float>());
            }
        } else if (key == "doubleSided") {
            if (!v.is_boolean()) return fail(key, "expected true or false");
            m->doubleSided = v.get<bool>();
        } else if (key == "renderQueue") {
            // A number written with a fraction, even 3000.0, is refused, because JSON parsing
            // stores it as floating point.
            if (!v.is_number_integer()) return fail(key, "expected an integer");
            m->renderQueue = v.get<int>();
        } else {
            return fail(key, "unknown key");
        }
    }
    return Asset<Material>(std::move(m));
}

namespace {

// Last step of both mesh parsers: checks the triangles, settles normals and winding, then computes
// the bounds and copies the mesh into a shared constant one. On a fault it fills the error and
// returns null. The mesh passed in is changed along the way.
std::shared_ptr<const Mesh> finishMesh(Mesh& mesh, bool hadNormals, const std::string& where,
                                       std::string& error) {
    if (mesh.positions().empty() || mesh.indices().empty()) {
        error = where + ": no triangles";
        return nullptr;
    }
    // Must come before the normals are worked on, since those steps look vertices up by index.
    // With 4 vertices the largest index accepted is 3.
    for (uint32_t i : mesh.indices())
        if (i >= static_cast<uint32_t>(mesh.vertexCount())) {
            error = where + ": a triangle refers to vertex " + std::to_string(i) + " of " +
                    std::to_string(mesh.vertexCount());
            return nullptr;
        }
    // Normals from the file decide which way each triangle is turned. Without them there is
    // nothing to compare with, so the file's winding stands and the normals are derived from the
    // triangles.
    if (hadNormals)
        shapes::orientTriangles(mesh);
    else
        mesh.recalculateNormals();
    mesh.recalculateBounds();
    return std::make_shared<const Mesh>(mesh);
}

// Reads the file line by line, gathering positions, texture coordinates and normals in separate
// lists, and builds vertices only when a face uses them. A face can therefore refer only to
// elements listed above it, and a position that no face uses never reaches the mesh.
std::shared_ptr<const Mesh> loadObj(const std::string& text, const std::string& where, std::string& error) {
    std::vector<Vec3> v, vn;
    std::vector<Vec2> vt;
    // Each distinct v/vt/vn corner becomes one vertex.
    struct CornerHash {
        // Packs the three indices into one 64-bit number before hashing. Large indices can overlap
        // in the packed bits, which costs only speed: the map still compares whole tuples.
        std::size_t operator()(const std::tuple<int, int, int>& k) const {
            const auto [a, b, c] = k;
            return std::hash<std::uint64_t>{}(
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) ^
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(b)) << 16) ^
                static_cast<std::uint32_t>(c));
        }
    };
    // Maps a corner to its place in the vertex arrays. Two triangles that share an edge with equal
    // v/vt/vn give 4 vertices instead of 6, while a position used with two different normals gives
    // two vertices.
    std::unordered_map<std::tuple<int, int, int>, uint32_t, CornerHash> corners;
    std::vector<Vec3> pos, nor;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    bool allNormals = true;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Sets the error and yields null, so a parsing branch can report and leave with one return.
    // Line numbers count from 1 and include blank lines and comments.
    auto bad = [&](const std::string& what) {
        error = where + ": line " + std::to_string(lineNo) + ": " + what;
        return nullptr;
    };
    // One line stream and one face list for the whole file: building a stream per line cost more
    // than the parsing (a level's models load in every level).
    std::istringstream ls;
    std::vector<uint32_t> face;
    while (std::getline(in, line)) {
        ++lineNo;
        // Reading the previous line to its end leaves the stream in its end or fail state, and str
        // alone doesn't reset that. Without clear each later read would fail and the line would be
        // skipped.
        ls.clear();
        ls.str(line);
        std::string tag;
        if (!(ls >> tag) || tag[0] == '#') continue;
        if (tag == "v" || tag == "vn") {
            Vec3 p;
            if (!(ls >> p.x >> p.y >> p.z) || !std::isfinite(p.x) || !std::isfinite(p.y) ||
                !std::isfinite(p.z))
                return bad("expected three numbers");
            (tag == "v" ? v : vn).push_back(p);
        } else if (tag == "vt") {
            Vec2 t;
            // Only the first two numbers are taken; a third texture coordinate on the line is left
            // unread.
            if (!(ls >> t.x >> t.y)) return bad("expected two numbers");
            vt.push_back(t);
        } else if (tag == "f") {
            face.clear();
            std::string c;
            while (ls >> c) {
                int iv = 0, it = 0, in_ = 0;
                // A corner may be "7", "7/2", "7//3" or "7/2/3". An index that is left out stays
                // 0, which serves as "none" because the format counts from 1.
                const size_t s1 = c.find('/');
                try {
                    iv = std::stoi(c.substr(0, s1));
                    if (s1 != std::string::npos) {
                        const size_t s2 = c.find('/', s1 + 1);
                        const std::string ts =
                            c.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
                        if (!ts.empty()) it = std::stoi(ts);
                        if (s2 != std::string::npos) in_ = std::stoi(c.substr(s2 + 1));
                    }
                } catch (...) {
                    return bad("bad face corner \"" + c + "\"");
                }
                // Negative indices count back from the last element.
                auto fix = [](int i, size_t n) { return i < 0 ? static_cast<int>(n) + i + 1 : i; };
                iv = fix(iv, v.size());
                it = fix(it, vt.size());
                in_ = fix(in_, vn.size());
                // The position is required, so it must be at least 1; for the other two 0 means
                // absent. Passing this test is what lets the lookups below subtract 1 and index
                // directly.
                if (iv < 1 || iv > static_cast<int>(v.size()) || it > static_cast<int>(vt.size()) ||
                    in_ > static_cast<int>(vn.size()) || it < 0 || in_ < 0)
                    return bad("face corner \"" + c + "\" refers to a missing element");
                auto key = std::make_tuple(iv, it, in_);
                auto found = corners.find(key);
                if (found == corners.end()) {
                    // All three arrays grow together, with placeholders for absent parts, so that
                    // one index fits each of them.
                    pos.push_back(v[static_cast<size_t>(iv - 1)]);
                    uv.push_back(it > 0 ? vt[static_cast<size_t>(it - 1)] : Vec2{});
                    nor.push_back(in_ > 0 ? vn[static_cast<size_t>(in_ - 1)] : Vec3{});
                    // One corner without a normal is enough to discard the file's normals for the
                    // whole mesh, since its placeholder has zero length. They are then
                    // recalculated for all vertices.
                    if (in_ == 0) allNormals = false;
                    found = corners.emplace(key, static_cast<uint32_t>(pos.size() - 1)).first;
                }
                face.push_back(found->second);
            }
            if (face.size() < 3) return bad("a face needs three corners");
            // Splits the polygon into a fan round its first corner: corners a, b, c, d give the
            // triangles a b c and a c d. A face of n corners yields n - 2 triangles.
            for (size_t k = 1; k + 1 < face.size(); ++k)
                idx.insert(idx.end(), {face[0], face[k], face[k + 1]});
        }
        // Other statements (o, g, s, usemtl, mtllib) carry nothing the renderer uses.
    }
    Mesh mesh;
    mesh.setName(std::filesystem::path(where).stem().string());
    mesh.setPositions(std::move(pos));
    mesh.setUvs(std::move(uv));
    if (allNormals) mesh.setNormals(std::move(nor));
    mesh.setIndices(std::move(idx));
    return finishMesh(mesh, allNormals, where, error);
}

// Expects flat number arrays: "positions" and "normals" in threes, "uvs" in pairs, and "indices"
// with three per triangle. Normals and uvs may be left out; without positions or indices
// finishMesh refuses the mesh.
std::shared_ptr<const Mesh> loadJsonMesh(const std::string& text, const std::string& where,
                                         std::string& error) {
    // Exceptions are switched off for the parse, so malformed text comes back as a discarded value
    // and is reported through the error like the other faults.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = where + ": expected a JSON object";
        return nullptr;
    }
    // An absent key counts as success and leaves the list empty; the caller tells an optional list
    // that is missing by that. Seven numbers under "positions" are refused, as 7 isn't a multiple
    // of 3.
    auto floats = [&](const char* key, size_t group, std::vector<float>& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_array() || it->size() % group != 0) {
            error = where + ": \"" + key + "\": expected an array of numbers in groups of " +
                    std::to_string(group);
            return false;
        }
        for (const auto& x : *it) {
            if (!x.is_number()) {
                error = where + ": \"" + key + "\": expected numbers";
                return false;
            }
            out.push_back(x.get<float>());
        }
        return true;
    };
    std::vector<float> p, n, t;
    if (!floats("positions", 3, p) || !floats("normals", 3, n) || !floats("uvs", 2, t)) return nullptr;
    std::vector<uint32_t> idx;
    if (auto it = j.find("indices"); it != j.end()) {
        if (!it->is_array() || it->size() % 3 != 0) {
            error = where + ": \"indices\": expected a whole number of triangles";
            return nullptr;
        }
        for (const auto& x : *it) {
            // The parser stores a non-negative whole number as unsigned, so -1 and 1.5 both fail
            // here. Whether the index is within the vertex count is checked later, in finishMesh.
            if (!x.is_number_unsigned()) {
                error = where + ": \"indices\": expected non-negative integers";
                return nullptr;
            }
            idx.push_back(x.get<uint32_t>());
        }
    }
    const size_t count = p.size() / 3;
    // Twelve position numbers make 4 vertices, so normals must then hold 12 numbers and uvs 8, or
    // be empty.
    if ((!n.empty() && n.size() / 3 != count) || (!t.empty() && t.size() / 2 != count)) {
        error = where + ": normals and uvs must have one entry per position";
        return nullptr;
    }
    std::vector<Vec3> pos(count), nor;
    std::vector<Vec2> uv;
    for (size_t i = 0; i < count; ++i)
        pos[i] = {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
    for (size_t i = 0; i * 3 < n.size(); ++i)
        nor.push_back({n[i * 3], n[i * 3 + 1], n[i * 3 + 2]});
    for (size_t i = 0; i * 2 < t.size(); ++i)
        uv.push_back({t[i * 2], t[i * 2 + 1]});
    Mesh mesh;
    mesh.setName(std::filesystem::path(where).stem().string());
    mesh.setPositions(std::move(pos));
    // Noted before the normals are moved into the mesh, because finishMesh needs to know whether
    // they came from the file.
    const bool hadNormals = !nor.empty();
    if (hadNormals) mesh.setNormals(std::move(nor));
    if (!uv.empty()) mesh.setUvs(std::move(uv));
    mesh.setIndices(std::move(idx));
    return finishMesh(mesh, hadNormals, where, error);
}

} // namespace

// The file's extension picks the parser, whatever its case, so ".OBJ" works too. An unknown
// extension is refused only after the file has been read, so a read error is reported first.
Result<Asset<Mesh>> AssetLoader<Mesh>::load(const std::filesystem::path& file, AssetStore&) {
    const auto text = readAssetFile(file, "mesh", AssetLimits::kMeshBytes);
    if (!text) return Error{text.error()};
    const std::string ext = lowerCase(file.extension().string());
    if (ext != ".obj" && ext != ".json")
        return Error{file.string() + ": unknown mesh format (expected .obj or .json)"};
    // The parsers below report through `error` and give null on a fault.
    std::string error;
    Asset<Mesh> mesh = ext == ".obj" ? loadObj(text.value(), file.string(), error)
                                     : loadJsonMesh(text.value(), file.string(), error);
    if (!mesh) return Error{error};
    return mesh;
}

} // namespace kestrel
