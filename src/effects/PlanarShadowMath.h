// The arithmetic of the planar mesh shadow: the receiver plane, the light vector, the planar projection
// matrix k·I − L̃·Pᵀ, the distance fade of point lights and the one-pass vertex flattening. Every
// flattened vertex lies on the receiver plane, moved along the light from where the occluder puts it.
// Kept apart from the behaviour so the per-frame pass can be measured and checked on plain arrays.
#pragma once

#include <array>
#include <cstddef>

#include "math/Mat4.h"
#include "math/Plane.h"
#include "math/Ray.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace kestrel {

/// What the shadow needs of its light each frame (world frame).
struct ShadowLight {
    bool point = false;     ///< point lights project from their position, all others along their axis
    Vec3 position{};        ///< metres
    Vec3 forward{0, -1, 0}; ///< the direction the light shines to (unit)
    float range = 10.0f;    ///< metres (point lights)
};

class PlanarShadowMath {
  public:
    PlanarShadowMath() { m_rowCache.fill(Vec4{}); }

    /// Rows 0 to 2 of M applied to (v, 1), with no division by the fourth row; the additions are
    /// grouped exactly as written so results match to the bit. Also stored in m_affineMultRet.
    Vec3 AffineMult(const Mat4& M, Vec3 v) {
        m_affineMultRet = affine(M, v);
        return m_affineMultRet;
    }
    static Vec3 affine(const Mat4& M, Vec3 v) {
        return {M(0, 3) + ((v.x * M(0, 0) + v.y * M(0, 1)) + v.z * M(0, 2)),
                M(1, 3) + ((v.x * M(1, 0) + v.y * M(1, 1)) + v.z * M(1, 2)),
                M(2, 3) + ((v.x * M(2, 0) + v.y * M(2, 1)) + v.z * M(2, 2))};
    }

    /// The plane through `point` with normal `up` (the receiver's world up axis, unit).
    void setReceiverPlane(Vec3 up, Vec3 point) {
        m_receiverPlane.normal = up;
        m_receiverPlane.distance = -Vec3::dot(up, point);
    }

    /// Direction-mode test: does a ray from `origin` along `direction` reach the receiver plane ahead?
    /// The distance along the ray goes to m_distToIntersection (0 when the ray runs parallel).
    bool planeTest(Vec3 origin, Vec3 direction) {
        m_ray = Ray(origin, direction);
        return m_receiverPlane.raycast(m_ray, m_distToIntersection);
    }

    /// The light vector L: towards a point light from `carrier`, or against a directional light's axis.
    static Vec3 lightVector(const ShadowLight& light, Vec3 carrier) {
        return light.point ? (light.position - carrier).normalized() : -light.forward;
    }

    /// Builds m_shadow, the planar projection k·I − L̃·Pᵀ with the plane P = (a, b, c, d) and the light
    /// taken as the direction L̃ = (L, 0), so k = n·L and the fourth row is (0, 0, 0, k). The rows are
    /// written into the row cache, then set into m_shadow row by row. False when the light grazes the
    /// plane or comes from behind it (k near or below 0): there is no shadow to draw then.
    bool buildShadowMatrix(Vec3 L) {
        const float a = m_receiverPlane.normal.x, b = m_receiverPlane.normal.y, c = m_receiverPlane.normal.z;
        const float d = m_receiverPlane.distance;
        const float k = Vec3::dot(m_receiverPlane.normal, L);
        m_rowCache[0] = {k - a * L.x, -b * L.x, -c * L.x, -d * L.x};
        m_rowCache[1] = {-a * L.y, k - b * L.y, -c * L.y, -d * L.y};
        m_rowCache[2] = {-a * L.z, -b * L.z, k - c * L.z, -d * L.z};
        m_rowCache[3] = {0, 0, 0, k};
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                m_shadow(r, col) = m_rowCache[r][col];
        m_lightDotNormal = k;
        return k > kMinLightDotNormal;
    }

    /// Point-light fade: 1 within the range, falling to 0 as the squared distance `q` goes from r² to 2r².
    static float fadeScale(float q, float r) {
        const float r2 = r * r;
        float s = q < r2 ? 1.0f : 1.0f - (q - r2) / r2;
        if (!(s > 0.0f)) s = 0.0f; // also catches a zero range (0 / 0)
        if (s > 1.0f) s = 1.0f;
        return s;
    }

    /// m_final from m_shadow and the occluder's local-to-world matrix. In point mode the fade scales the
    /// occluder about its own world position, so a fading shadow shrinks where it lies. The division by
    /// the fourth row (the constant k) is folded into the first three rows, so the per-vertex pass
    /// stays one affine product.
    void buildFinal(const Mat4& occluderLocalToWorld, bool pointMode, float s, Vec3 occluderPosition) {
        if (pointMode) {
            m_adHocScale = Mat4::translation(occluderPosition) * Mat4::scale({s, s, s}) *
                           Mat4::translation(-occluderPosition);
            m_final = m_shadow * m_adHocScale * occluderLocalToWorld;
        } else {
            m_final = m_shadow * occluderLocalToWorld;
        }
        const float w = 1.0f / m_lightDotNormal;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                m_final(r, col) *= w;
    }

    /// The per-frame pass: out[i] = AffineMult(m_final, in[i]) + n × bias. P is any x, y, z point type.
    template <class In, class Out> void flatten(const In* in, Out* out, std::size_t count, float bias) {
        flattenWith(m_final, m_receiverPlane.normal * bias, in, out, count);
    }
    /// The same pass with a matrix and a lift kept from an earlier frame (a flattening put off until
    /// the shadow is read).
    template <class In, class Out>
    static void flattenWith(const Mat4& final, Vec3 lift, const In* in, Out* out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3 p = affine(final, Vec3{in[i].x, in[i].y, in[i].z}) + lift;
            out[i] = Out{p.x, p.y, p.z};
        }
    }

    Plane m_receiverPlane;
    float m_distToIntersection = 0.0f;
    Ray m_ray;
    Mat4 m_shadow;
    Mat4 m_adHocScale;
    Mat4 m_final;
    Vec3 m_affineMultRet{};
    /// n·L of the last matrix: the constant fourth-row value the projection divides by.
    float m_lightDotNormal = 1.0f;
    /// Below this n·L the light runs too close to the plane (or comes from behind it) to cast a shadow.
    static constexpr float kMinLightDotNormal = 1e-3f;
    /// The rows of m_shadow as they are built; fixed storage, never reallocated.
    std::array<Vec4, 4> m_rowCache;
};

} // namespace kestrel
