/*
 * Simulates and draws one burst of particles held in a fixed set of slots. onStart sizes the slots
 * and seeds the generator, so it has to run first; onFrame then births particles in slot order,
 * moves the live ones and may destroy the object. submit reads that state, sorts the live slots if
 * blending needs it, and rebuilds one world-space mesh of quads for the frame. Randomness comes
 * from one shared generator state, so the order of draws is part of what a seed means.
 */
#include "effects/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "math/MathUtil.h"
#include "platform/render/RenderFrame.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"

namespace kestrel {

// A negative count gives 0 and 300 gives 256. With 0, finished() holds from the start.
int ParticleBurst::total() const {
    return std::clamp(count, 0, kMaxParticles);
}

float ParticleBurst::random01() {
    // xorshift32: small, and the same sequence on every machine for a seed.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to but not including 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleBurst::onStart() {
    // Sized once here, while onFrame indexes slots up to total(), so count must not grow after the
    // start.
    particles_.assign(static_cast<size_t>(total()), Particle{});
    born_ = 0;
    age_ = 0.0f;
    // Zero would stay zero in xorshift; mix the seed so nearby seeds give unlike bursts.
    rng_ = static_cast<uint32_t>(seed) * 2654435761u + 0x9E3779B9u;
    if (rng_ == 0) rng_ = 1;
}

// Adding, removing or reordering a random01() call here changes every later value of the burst for
// a given seed.
void ParticleBurst::birth(Particle& p) {
    // A direction in the cone about `direction`, uniform over the cap's area.
    Vec3 axis = direction.normalized();
    if (axis == Vec3::zero()) axis = Vec3::up();
    // The helper must not be parallel to the axis or the cross product vanishes; a vertical axis
    // therefore uses right.
    const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3::up() : Vec3::right();
    const Vec3 side = Vec3::cross(helper, axis).normalized();
    const Vec3 other = Vec3::cross(axis, side);
    const float spread = std::clamp(spreadDegrees, 0.0f, 180.0f) * kDeg2Rad;
    // Cap area grows with 1 - cos, so the cosine is drawn evenly, not the angle. For a spread of
    // 60 degrees, a draw of 0.5 gives 0.75, about 41 degrees off the axis.
    const float cosTheta = 1.0f - random01() * (1.0f - std::cos(spread));
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = random01() * 2.0f * kPi;
    const Vec3 dir = axis * cosTheta + (side * std::cos(phi) + other * std::sin(phi)) * sinTheta;

    Vec3 offset{};
    if (radius > 0.0f) {
        // A point in the unit ball by rejection (a few tries at most on average).
        for (int i = 0; i < 8; ++i) {
            // Braces fix the draws to x, y, z order. The eighth point is kept whatever its length,
            // which bounds the loop.
            offset = {random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
            if (offset.sqrLength() <= 1.0f) break;
        }
        offset = Vec3::scale(offset, radiusScale) * radius;
    }
    p.position = transform().position() + offset;
    p.velocity = dir * (speedMin + (speedMax - speedMin) * random01());
    // The floor keeps submit from dividing by a zero life.
    p.life = std::max(0.01f, lifeMin + (lifeMax - lifeMin) * random01());
    p.size = std::max(0.0f, 1.0f + sizeJitter * (2.0f * random01() - 1.0f));
    p.angle = random01() * 2.0f * kPi;
    p.spin = (2.0f * random01() - 1.0f) * spinDegrees * kDeg2Rad;
    const int cells = std::max(1, columns) * std::max(1, rows);
    // Drawn even when randomFrame is off, so that switch does not shift the sequence for later
    // particles. A 4 by 4 sheet with frames 10 gives cells 0 to 9.
    p.cell = std::min(
        cells - 1,
        static_cast<int>(random01() * static_cast<float>(frames > 0 ? std::min(frames, cells) : cells)));
    p.age = 0.0f;
    p.alive = true;
}

void ParticleBurst::onFrame() {
    const float dt = context().clock.deltaTime();
    age_ += dt;
    const int n = total();
    if (age_ >= startDelay && born_ < n) {
        const float t = age_ - startDelay;
        // The +1 puts the first birth at t = 0. With n = 10 and emitTime 2, t = 0.5 gives 2 + 1 =
        // 3 due; a long frame catches up by birthing several at once.
        const int due =
            emitTime > 0.0f ? std::min(n, static_cast<int>(t / emitTime * static_cast<float>(n)) + 1) : n;
        while (born_ < due)
            birth(particles_[static_cast<size_t>(born_++)]);
    }
    // Drag 2 with dt 0.1 keeps 0.8 of the velocity. The clamp stops a long frame from reversing
    // the motion.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    // Particles born above also take a full step in this same frame.
    for (Particle& p : particles_) {
        if (!p.alive) continue;
        p.velocity.y -= gravity * dt;
        p.velocity = p.velocity * keep;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
        p.age += dt;
        if (p.age >= p.life) p.alive = false;
    }
    // Kept last, because it destroys the object this behaviour belongs to.
    if (destroyWhenDone && finished() && object().scene()) object().scene()->destroy(&object());
}

int ParticleBurst::liveCount() const {
    return static_cast<int>(
        std::count_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.alive; }));
}

bool ParticleBurst::finished() const {
    // The born_ test matters during startDelay and between births, when nothing may be alive yet
    // more is to come.
    return born_ >= total() && liveCount() == 0;
}

void ParticleBurst::submit(FrameBuilder& builder) {
    const RenderFrame& frame = builder.frame;
    if (!frame.hasCamera || !material) return;
    // Indices are sorted instead of particles, since born_ relies on slots staying in place.
    order_.clear();
    for (int i = 0; i < static_cast<int>(particles_.size()); ++i)
        if (particles_[static_cast<size_t>(i)].alive) order_.push_back(i);
    if (order_.empty()) return;

    const Vec3 eye = frame.camera.position;
    const Vec3 camRight = frame.camera.rotation * Vec3::right();
    const Vec3 camUp = frame.camera.rotation * Vec3::up();
    const Vec3 toCamera = -(frame.camera.rotation * Vec3::forward());
    // Blended quads far to near, so nearer smoke covers farther; added light needs no order.
    if (!(material->shader == ShaderKind::Additive || material->blend == BlendMode::Additive))
        std::sort(order_.begin(), order_.end(), [&](int a, int b) {
            return (particles_[static_cast<size_t>(a)].position - eye).sqrLength() >
                   (particles_[static_cast<size_t>(b)].position - eye).sqrLength();
        });

    const int cols = std::max(1, columns), rowCount = std::max(1, rows);
    const int cells = frames > 0 ? std::min(frames, cols * rowCount) : cols * rowCount;
    positions_.clear();
    normals_.clear();
    uvs_.clear();
    indices_.clear();
    // Inverted limits let the first corner replace both; order_ is not empty here, so the box ends
    // up valid.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int i : order_) {
        const Particle& p = particles_[static_cast<size_t>(i)];
        const float f = std::clamp(p.age / p.life, 0.0f, 1.0f);
        const float half = 0.5f * p.size * (startSize + (endSize - startSize) * f);
        Vec3 right, up, normal;
        if (flat) {
            right = {std::cos(p.angle), 0, std::sin(p.angle)};
            up = {-std::sin(p.angle), 0, std::cos(p.angle)};
            normal = Vec3::up();
        } else if (stretch > 0.0f && p.velocity.sqrLength() > 1e-6f) {
            // Along the motion as seen from the camera, as wide as the particle.
            const Vec3 along = Vec3::projectOnPlane(p.velocity, toCamera);
            const float len = along.length();
            // Motion straight at or away from the camera leaves almost nothing in the view plane,
            // so camUp stands in.
            up = len > 1e-4f ? along * (1.0f / len) : camUp;
            right = Vec3::cross(up, toCamera).normalized();
            normal = toCamera;
            // Scaled by half below, this adds speed × stretch to the full length: 0.5 m wide at 4
            // m/s with stretch 0.1 gives a factor of 1.8, so 0.9 m.
            up = up * (1.0f + p.velocity.length() * stretch / std::max(1e-3f, 2.0f * half));
        } else {
            const float c = std::cos(p.angle), s = std::sin(p.angle);
            right = camRight * c + camUp * s;
            up = camUp * c - camRight * s;
            normal = toCamera;
        }
        const Vec3 r = right * half, u = up * half;
        const uint32_t base = static_cast<uint32_t>(positions_.size());
        // Corner order must match the texture coordinates and the two index triples below.
        const Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                 p.position - r + u};
        for (const Vec3& c : corners) {
            positions_.push_back(c);
            normals_.push_back(normal);
            lo = Vec3::min(lo, c);
            hi = Vec3::max(hi, c);
        }
        // At f = 1 the product equals cells, one past the end, hence the min.
        const int cell =
            randomFrame ? p.cell : std::min(cells - 1, static_cast<int>(f * static_cast<float>(cells)));
        // In a 4 by 4 sheet, cell 6 is column 2, row 1: u runs 0.5 to 0.75 and v 0.5 to 0.75.
        const float u0 = static_cast<float>(cell % cols) / static_cast<float>(cols);
        const float u1 = u0 + 1.0f / static_cast<float>(cols);
        // Rows are counted from the top of the sheet; texture coordinates from its bottom.
        const float v1 = 1.0f - static_cast<float>(cell / cols) / static_cast<float>(rowCount);
        const float v0 = v1 - 1.0f / static_cast<float>(rowCount);
        uvs_.push_back({u0, v0});
        uvs_.push_back({u1, v0});
        uvs_.push_back({u1, v1});
        uvs_.push_back({u0, v1});
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            indices_.push_back(base + k);
    }
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->setName(object().name() + " particles");
    }
    mesh_->setPositions(positions_);
    mesh_->setNormals(normals_);
    mesh_->setUvs(uvs_);
    mesh_->setIndices(indices_);
    mesh_->setBounds({lo, hi});
    // Copied again only when material points to another asset; the copy leaves the shared
    // material's own doubleSided unchanged.
    if (!drawMaterial_ || drawSource_ != material.get()) {
        // Quads are seen from either side (flat ones from below too).
        auto m = std::make_shared<Material>(*material);
        m->doubleSided = true;
        drawMaterial_ = m;
        drawSource_ = material.get();
    }
    // The corners are already in world space, so the matrix is identity.
    builder.frame.items.push_back({mesh_, drawMaterial_, Mat4::identity(), object().layer()});
}

// Lists the public settings only; running state such as born_ and age_ is reset by onStart.
KESTREL_BEHAVIOUR(ParticleBurst, "ParticleBurst", [](auto& t) {
    t.field("material", &ParticleBurst::material);
    t.field("columns", &ParticleBurst::columns);
    t.field("rows", &ParticleBurst::rows);
    t.field("frames", &ParticleBurst::frames);
    t.field("randomFrame", &ParticleBurst::randomFrame);
    t.field("count", &ParticleBurst::count);
    t.field("startDelay", &ParticleBurst::startDelay);
    t.field("emitTime", &ParticleBurst::emitTime);
    t.field("lifeMin", &ParticleBurst::lifeMin);
    t.field("lifeMax", &ParticleBurst::lifeMax);
    t.field("speedMin", &ParticleBurst::speedMin);
    t.field("speedMax", &ParticleBurst::speedMax);
    t.field("direction", &ParticleBurst::direction);
    t.field("spreadDegrees", &ParticleBurst::spreadDegrees);
    t.field("radius", &ParticleBurst::radius);
    t.field("radiusScale", &ParticleBurst::radiusScale);
    t.field("gravity", &ParticleBurst::gravity);
    t.field("drag", &ParticleBurst::drag);
    t.field("startSize", &ParticleBurst::startSize);
    t.field("endSize", &ParticleBurst::endSize);
    t.field("sizeJitter", &ParticleBurst::sizeJitter);
    t.field("spinDegrees", &ParticleBurst::spinDegrees);
    t.field("flat", &ParticleBurst::flat);
    t.field("stretch", &ParticleBurst::stretch);
    t.field("seed", &ParticleBurst::seed);
    t.field("destroyWhenDone", &ParticleBurst::destroyWhenDone);
});

} // namespace kestrel
