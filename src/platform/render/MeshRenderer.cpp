/*
 * Turns scene components into draw items. A mesh comes from a file or a generated shape, resolved
 * at the first request and then kept; a material is the shared one with tint and texture applied,
 * cached until one of these changes. An object's private copy of either takes precedence once it
 * exists. On submit, the mesh and material in force go into the frame with the object's matrices;
 * sprites do the same with a quad of their own.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <cctype>

#include "math/TextCase.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshShapes.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {

std::shared_ptr<const Mesh> buildShape(const MeshFilter& f, const std::string& objectName) {
    const std::string s = lowerCase(f.shape);
    // At the default 24 segments a sphere gets 24 * 2 / 3 = 16 rings and a torus 12 segments
    // around its tube. Three is the least that closes a round shape; planes clamp separately from
    // 1, as a single cell is enough there.
    const int seg = std::clamp(f.segments, 3, 512);
    Mesh m;
    if (s == "box" || s == "cube")
        m = shapes::box(f.size);
    else if (s == "sphere")
        m = shapes::sphere(f.radius, seg, std::max(3, seg * 2 / 3));
    else if (s == "cylinder")
        m = shapes::cylinder(f.radius, f.height, seg);
    else if (s == "capsule")
        m = shapes::capsule(f.radius, f.height, seg);
    else if (s == "cone")
        m = shapes::cone(f.radius, f.height, seg);
    else if (s == "plane")
        m = shapes::plane(f.size.x, f.size.z, std::clamp(f.segments, 1, 512), std::clamp(f.segments, 1, 512));
    else if (s == "quad")
        m = shapes::quad(f.size.x, f.size.y);
    else if (s == "torus")
        m = shapes::torus(f.radius, f.height, seg, std::max(3, seg / 2));
    else if (s == "terrain") {
        // Terrain cells lie between samples, so fewer than two pixels on an axis span no ground.
        if (!f.heightMap || f.heightMap->width() < 2 || f.heightMap->height() < 2) {
            log::error("MeshFilter on \"" + objectName +
                       "\": a Terrain needs a heightMap of at least 2 x 2 pixels");
            return nullptr;
        }
        const Texture& t = *f.heightMap;
        // One height per pixel, row by row, the order shapes::terrain reads; red 0.5 with
        // heightScale 20 gives 10 metres.
        std::vector<float> h(static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()));
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                h[static_cast<size_t>(y) * static_cast<size_t>(t.width()) + static_cast<size_t>(x)] =
                    t.pixel(x, y).r * f.heightScale;
        m = shapes::terrain(h, t.width(), t.height(), f.size.x, f.size.z, f.uvTile);
    } else {
        log::error("MeshFilter on \"" + objectName + "\": unknown shape \"" + f.shape +
                   "\" (expected Box, Sphere, Cylinder, Capsule, Cone, Plane, Quad, Torus or Terrain)");
        return nullptr;
    }
    return std::make_shared<const Mesh>(std::move(m));
}

} // namespace

std::shared_ptr<const Mesh> MeshFilter::sharedMesh() const {
    if (!built_) {
        // Set before building, so a shape that fails is reported once and not on each draw. Later
        // changes to shape or size do not rebuild the kept mesh.
        built_ = true;
        if (!shape.empty())
            shared_ = buildShape(*this, object().name());
        else
            shared_ = meshFile;
    }
    return shared_;
}

Mesh& MeshFilter::mesh() {
    // With no shared mesh this starts from an empty one, so the caller gets a mesh to fill either
    // way.
    if (!own_) {
        auto s = sharedMesh();
        own_ = s ? std::make_shared<Mesh>(*s) : std::make_shared<Mesh>();
    }
    return *own_;
}

void MeshFilter::setSharedMesh(std::shared_ptr<const Mesh> m) {
    // Marks the mesh as resolved, so sharedMesh() does not build one from the fields over it;
    // passing null therefore leaves nothing to draw.
    built_ = true;
    shared_ = std::move(m);
    own_.reset();
}

std::shared_ptr<const Mesh> MeshFilter::drawnMesh() const {
    if (own_) return own_;
    return sharedMesh();
}

std::shared_ptr<const Material> MeshRenderer::composed() const {
    const Material* src = sharedMaterial.get();
    const bool plain = color.r == 1 && color.g == 1 && color.b == 1 && color.a == 1;
    if (src && plain && !texture) return sharedMaterial;
    // The key is the source, tint and texture; while they hold, successive frames get the same
    // material object.
    if (cache_ && cacheSource_ == src && cacheColor_.r == color.r && cacheColor_.g == color.g &&
        cacheColor_.b == color.b && cacheColor_.a == color.a && cacheTexture_ == texture.get())
        return cache_;
    auto m = src ? std::make_shared<Material>(*src) : std::make_shared<Material>();
    m->color = {m->color.r * color.r, m->color.g * color.g, m->color.b * color.b, m->color.a * color.a};
    if (texture) m->setMainTexture(texture);
    cache_ = m;
    cacheSource_ = src;
    cacheColor_ = color;
    cacheTexture_ = texture.get();
    return cache_;
}

Material& MeshRenderer::material() {
    // composed() returns a material even when sharedMaterial is empty, so there is one to copy.
    if (!own_) own_ = std::make_shared<Material>(*composed());
    return *own_;
}

std::shared_ptr<const Material> MeshRenderer::drawnMaterial() const {
    if (own_) return own_;
    return composed();
}

void MeshRenderer::setSharedMaterial(Asset<Material> m) {
    sharedMaterial = std::move(m);
    // While own_ exists drawnMaterial() ignores sharedMaterial, so it has to go for the new one to
    // show.
    own_.reset();
}

MeshBounds MeshRenderer::worldBounds() const {
    const MeshFilter* f = object().getBehaviour<MeshFilter>();
    auto mesh = f ? f->drawnMesh() : nullptr;
    if (!mesh) return {transform().position(), transform().position()};
    const MeshBounds b = mesh->bounds();
    const Mat4& m = localToWorldMatrix();
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 5 is binary 101, so max x, min y, max z. All eight are
        // needed because a rotation can make any of them the outermost.
        const Vec3 c{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
        const Vec3 w = m.multiplyPoint3x4(c);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    return {lo, hi};
}

void MeshRenderer::submit(FrameBuilder& b) {
    const MeshFilter* f = object().getBehaviour<MeshFilter>();
    if (!f) return;
    auto mesh = f->drawnMesh();
    if (!mesh) return;
    DrawItem item{std::move(mesh), drawnMaterial(), localToWorldMatrix(), object().layer()};
    // The group is the tree under the nearest rigid body (it moves as one), else the whole tree;
    // the pose in it comes from the local poses, exactly the same from frame to frame while they are.
    SceneObject* anchor = &object();
    Mat4 inGroup = Mat4::identity();
    while (!anchor->getBehaviour<RigidBody>() && anchor->parent()) {
        const Transform& t = anchor->transform();
        // Parents multiply on the left as the walk climbs. The anchor's own pose stays out and
        // goes into groupToWorld: offsets of 1 and 2 along x below a body give 3 here.
        inGroup = Mat4::trs(t.localPosition(), t.localRotation(), t.localScale()) * inGroup;
        anchor = anchor->parent();
    }
    item.group = anchor;
    item.part = this;
    item.inGroup = inGroup;
    item.groupToWorld = anchor->transform().localToWorld();
    b.frame.items.push_back(std::move(item));
}

void SpriteRenderer::submit(FrameBuilder& b) {
    if (!sprite || !sprite->texture) return;
    // Built at the first draw and kept; later draws update only the texture and colour.
    if (!quad_) {
        quad_ = std::make_shared<Mesh>(shapes::quad(1.0f, 1.0f));
        material_ = std::make_shared<Material>();
        material_->shader = ShaderKind::Unlit;
        material_->blend = BlendMode::Transparent;
        material_->doubleSided = true;
        material_->setFloat("_Cutoff", 0.01f);
    }
    material_->setMainTexture(sprite->texture);
    material_->color = color;
    // Applied before the object's own transform, so a change of sprite size needs no new vertices.
    const Mat4 size = Mat4::scale({sprite->width(), sprite->height(), 1.0f});
    b.frame.items.push_back({quad_, material_, transform().localToWorld() * size, object().layer()});
}

KESTREL_BEHAVIOUR(MeshFilter, "MeshFilter", [](auto& t) {
    t.field("mesh", &MeshFilter::meshFile);
    t.field("shape", &MeshFilter::shape);
    t.field("size", &MeshFilter::size);
    t.field("radius", &MeshFilter::radius);
    t.field("height", &MeshFilter::height);
    t.field("segments", &MeshFilter::segments);
    t.field("heightMap", &MeshFilter::heightMap);
    t.field("heightScale", &MeshFilter::heightScale);
    t.field("uvTile", &MeshFilter::uvTile);
});

KESTREL_BEHAVIOUR(MeshRenderer, "MeshRenderer", [](auto& t) {
    t.field("material", &MeshRenderer::sharedMaterial);
    t.field("color", &MeshRenderer::color);
    t.field("texture", &MeshRenderer::texture);
});

KESTREL_BEHAVIOUR(SpriteRenderer, "SpriteRenderer", [](auto& t) {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("color", &SpriteRenderer::color);
});

} // namespace kestrel
