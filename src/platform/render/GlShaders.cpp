/*
 * Holds the GLSL text of the renderer's programs: surfaces, sky, sun disc, overlay, lines and edge
 * smoothing. A vertex stage hands its results to a fragment stage through variables of the same
 * name and type, so an output renamed on one side must be renamed on the other. The sources that
 * open with a version line are complete; the surface pair and kSmoothFragment have none and need
 * the caller's prefix first. The sky gradient and glow are worked out both in kSkyFragment and in
 * kSkyDomeVertex, and the sun's disc both in kSkyFragment and in kSunFragment, so a change of look
 * belongs in both places.
 */
#include "platform/render/GlShaders.h"

namespace kestrel::glsl {

// The surface programs are built per combination of features: GlDevice puts the version line and
// the feature defines (MODE, ALPHA_TEST, HAS_PROJ as a count, HAS_POINTS, HAS_COOKIE, HAS_SPECULAR,
// HAS_DETAIL, HAS_SHORE, INSTANCES as the size of the model arrays, 0 for one model) in front of both
// stages.
const char* const kSurfaceVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
#if INSTANCES > 0
uniform mat4 uModels[INSTANCES];
uniform mat3 uNormalMats[INSTANCES];
#define MODEL uModels[gl_InstanceID]
#define NORMAL_MAT uNormalMats[gl_InstanceID]
#else
uniform mat4 uModel;
uniform mat3 uNormalMat;
#define MODEL uModel
#define NORMAL_MAT uNormalMat
#endif
uniform mat4 uViewProj;
uniform vec4 uUvST;   // xy scale, zw offset
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
// The same depths from every feature combination: a surface may be drawn twice over itself.
invariant gl_Position;
#if HAS_PROJ > 0
// Clip coordinates are linear in the world position, so they are found per vertex.
uniform mat4 uProjMat[4];
out vec4 vProjClip[HAS_PROJ];
#endif
void main() {
    vec4 w = MODEL * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = NORMAL_MAT * aNormal;
    vUv = aUv * uUvST.xy + uUvST.zw;
#if HAS_PROJ > 0
    for (int i = 0; i < HAS_PROJ; ++i) vProjClip[i] = uProjMat[i] * w;
#endif
    gl_Position = uViewProj * w;
}
)";

// Color is built in order: base color, alpha test, lighting for modes 0 and 2, projectors, then
// fog over the result. Point light falloff is (1 - q * q) squared, q being distance over range:
// halfway out it is 0.75 * 0.75 = 0.5625, and it reaches 0 at the range, so no rim shows. The
// arrays hold 8 point lights and 4 projectors, as kMaxPointLights and kMaxProjectors say, so
// uPointCount must not pass 8. Fog takes mode 3 to white and mode 4 to black, which change nothing
// when multiplied or added: alpha 0.5 with fog 0.5 leaves a quarter of the multiply effect.
const char* const kSurfaceFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;

const int uMode = MODE;     // 0 lit, 1 unlit, 2 water, 3 multiply, 4 additive
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uAlphaCut;
uniform float uGloss;       // specular exponent
uniform float uSpecular;    // specular strength
uniform float uTime;        // seconds, for water
uniform float uRipple;      // water: strength of the ripple from the texture (0 without one)

uniform vec3 uCamPos;
uniform vec3 uAmbient;
uniform vec3 uSunDir;       // direction the sunlight travels (world)
uniform vec3 uSunColor;     // color x intensity; zero when there is no sun
uniform vec3 uSkyColor;     // for water reflections
uniform vec3 uHorizonColor;

uniform int uPointCount;
uniform vec4 uPointPosRange[8];  // xyz position, w range
uniform vec4 uPointColor[8];     // rgb color x intensity, w cos(half spot angle) or -2 for a point light
uniform vec3 uPointDir[8];       // spot direction

uniform int uCookieMode;         // 0 none, 1 sun cookie, 2 cookie on point/spot light uCookieLight
uniform int uCookieLight;
uniform mat4 uCookieMat;
uniform sampler2D uCookieTex;

#if HAS_PROJ > 0
in vec4 vProjClip[HAS_PROJ];
#endif
uniform vec4 uProjColor[4];
uniform vec3 uProjDir[4];
uniform int uProjAdd[4];
uniform sampler2D uProj0;
uniform sampler2D uProj1;
uniform sampler2D uProj2;
uniform sampler2D uProj3;

uniform float uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;          // start, end (metres)

#if HAS_DETAIL
// A small tiling picture laid over the main texture near the camera (grey 0.5 leaves it as it is),
// so ground painted at metres per texel does not look blurred close up.
uniform sampler2D uDetailTex;
uniform vec3 uDetail;            // repeats per metre (world x and z), distance it has faded out by (m), strength
#endif
#if HAS_SHORE
// Water: how deep the ground lies under the surface, from a map over world x and z (red 0 at the
// waterline, 1 at uShoreDepth metres or deeper), for the shallow band and the foam line.
uniform sampler2D uShoreTex;
uniform vec4 uShoreRect;         // world x, z of the map's first texel corner and its size (m)
#endif

#if HAS_PROJ > 0
vec3 projector(sampler2D s, int i, vec3 c, vec3 n) {
    vec4 clip = vProjClip[i];
    if (clip.w <= 0.0) return c;
    vec3 ndc = clip.xyz / clip.w;
    if (any(greaterThan(abs(ndc), vec3(1.0)))) return c;
    // Only surfaces that face the projector receive it.
    float facing = dot(n, -uProjDir[i]);
    if (facing <= 0.0) return c;
    vec4 t = texture(s, ndc.xy * 0.5 + 0.5) * uProjColor[i];
    float edge = smoothstep(1.0, 0.9, max(abs(ndc.x), abs(ndc.y)));
    float a = t.a * edge * smoothstep(0.0, 0.2, facing);
    if (uProjAdd[i] != 0) return c + t.rgb * a;
    return c * mix(vec3(1.0), t.rgb, a);
}
#endif

vec3 cookieAt(vec3 world) {
    vec4 q = uCookieMat * vec4(world, 1.0);
    vec2 uv = q.xy / max(q.w, 1e-5);
    return texture(uCookieTex, uv).rgb;
}

void main() {
#if MODE == 2
    // Water takes its color from the material alone; its texture only ripples the surface.
    vec4 base = uColor;
#else
    vec4 base = texture(uTex, vUv) * uColor;
#endif
#if ALPHA_TEST
    if (base.a < uAlphaCut) discard;
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toCam = uCamPos - vWorld;
    float dist = length(toCam);
    vec3 v = toCam / max(dist, 1e-4);
    vec3 c;
    float foam = 0.0;
#if HAS_DETAIL
    float near = clamp(1.0 - dist / uDetail.y, 0.0, 1.0) * uDetail.z;
    if (near > 0.0) base.rgb *= mix(vec3(1.0), texture(uDetailTex, vWorld.xz * uDetail.x).rgb * 2.0, near);
#endif

    if (uMode == 1 || uMode == 3 || uMode == 4) {
        c = base.rgb;
    } else {
        if (uMode == 2) {
            // Two layers of the texture drifting against each other ripple the normal.
            // The layers are turned against each other and of unrelated sizes (40 m and 23 m), so
            // their repeats do not line up into rows; far off, where many repeats share a pixel row,
            // the ripple calms instead of shimmering.
            vec2 p = vWorld.xz * 0.025;
            float h1 = texture(uTex, p + vec2(uTime * 0.011, uTime * 0.006)).r;
            float h2 = texture(uTex, mat2(0.8, -0.6, 0.6, 0.8) * p * 1.73 + vec2(-uTime * 0.008, uTime * 0.010)).r;
            float calm = 1.0 - 0.6 * smoothstep(150.0, 1500.0, dist);
            n = normalize(n + vec3(h1 - 0.5, 0.0, h2 - 0.5) * (uRipple * calm));
            base.rgb = uColor.rgb;
#if HAS_SHORE
            // Shallow water is lighter and greener; a broken line of foam where the ground comes up.
            float depth = texture(uShoreTex, (vWorld.xz - uShoreRect.xy) / uShoreRect.zw).r;
            base.rgb = mix(mix(uColor.rgb, vec3(0.50, 0.76, 0.68), 0.7), uColor.rgb, smoothstep(0.0, 0.8, depth));
            foam = (1.0 - smoothstep(0.02, 0.09 + 0.05 * h1, depth)) * smoothstep(0.35, 0.6, h2 + 0.3 * h1);
#endif
        }
        vec3 l = -uSunDir;
        float ndl = max(dot(n, l), 0.0);
        vec3 sun = uSunColor;
#if HAS_COOKIE
        if (uCookieMode == 1) sun *= cookieAt(vWorld);
#endif
        // Sky light from above, a little bounce from below.
        vec3 light = uAmbient * (0.75 + 0.25 * n.y) + sun * ndl;
        vec3 specularLight = vec3(0.0);
#if HAS_SPECULAR
        vec3 h = normalize(l + v);
        specularLight = sun * uSpecular * pow(max(dot(n, h), 0.0), uGloss) * step(0.0, ndl);
#endif
#if HAS_POINTS
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPosRange[i].xyz - vWorld;
            float r = uPointPosRange[i].w;
            float dl = length(d);
            if (dl >= r) continue;
            vec3 pl = d / max(dl, 1e-4);
            float q = dl / r;
            float att = (1.0 - q * q);
            att *= att;
            if (uPointColor[i].w > -1.5) {
                float cosA = dot(-pl, uPointDir[i]);
                att *= smoothstep(uPointColor[i].w, uPointColor[i].w + 0.05, cosA);
            }
            vec3 lc = uPointColor[i].rgb * att;
#if HAS_COOKIE
            if (uCookieMode == 2 && uCookieLight == i) lc *= cookieAt(vWorld);
#endif
            light += lc * max(dot(n, pl), 0.0);
        }
#endif
        c = base.rgb * light + specularLight;
        if (uMode == 2) {
            float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0);
            vec3 refl = mix(uHorizonColor, uSkyColor, clamp(reflect(-v, n).y * 2.0, 0.0, 1.0));
            c = mix(c, refl, 0.25 + 0.6 * fres) + specularLight;
            // Foam is matte: lit like the ground, not a mirror.
            c = mix(c, vec3(0.92, 0.95, 0.95) * light, foam);
        }
    }

#if HAS_PROJ > 0
    if (uMode != 3 && uMode != 4) {
        c = projector(uProj0, 0, c, n);
#if HAS_PROJ > 1
        c = projector(uProj1, 1, c, n);
#endif
#if HAS_PROJ > 2
        c = projector(uProj2, 2, c, n);
#endif
#if HAS_PROJ > 3
        c = projector(uProj3, 3, c, n);
#endif
    }
#endif

    float fog = uFogOn * clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    if (uMode == 3) {
        // Multiply: blend is dst * src, so fade towards white with distance and alpha.
        c = mix(vec3(1.0), c, base.a * (1.0 - fog));
        fragColor = vec4(c, 1.0);
        return;
    }
    if (uMode == 4) {
        fragColor = vec4(c * base.a * (1.0 - fog), 1.0);
        return;
    }
    c = mix(c, uFogColor, fog);
    fragColor = vec4(c, base.a);
}
)";

// Needs no vertex attributes: a draw of three vertices makes the triangle from gl_VertexID alone.
// Ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3); the long side runs through (1,1), so the whole
// -1 to 1 square is inside and no diagonal seam crosses the picture. With z and w both 1 it lies
// on the far plane, so against a depth buffer cleared to 1 a strict less-than test would reject
// it. vNdc is the input that kSmoothFragment declares, while kSkyDirVertex makes the same triangle
// but outputs a direction.
const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky's view direction comes from the corners: on the far plane the homogeneous w is the same
// for every pixel, so the world direction is linear across the screen and needs no matrix per pixel.
const char* const kSkyDirVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
noperspective out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = far.xyz / far.w - uCamPos;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The interpolated direction varies in length across the screen, so it is brought to unit length
// before its y and its dot product are used. The gradient is up * (2.2 - 1.2 * up): at 0.25 it
// gives 0.25 * 1.9 = 0.475, and at 1 exactly 1, the full zenith color. Both sides of the horizon
// give uHorizon at y = 0, so they meet without a step, and the ground color is complete at y =
// -1/6. The disc's limits are cosines, about 2.1 degrees for its outer edge and 1.4 for full
// brightness, so uSunDir must have unit length.
const char* const kSkyFragment = R"(#version 330 core
noperspective in vec3 vDir;
out vec4 fragColor;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
void main() {
    vec3 dir = vDir * inversesqrt(dot(vDir, vDir));
    float y = dir.y;
    // A gradient that climbs quickly off the horizon (about y^0.55) without a pow per pixel.
    float up = clamp(y, 0.0, 1.0);
    float t = up * (2.2 - 1.2 * up);
    vec3 c = y >= 0.0 ? mix(uHorizon, uZenith, t) : mix(uHorizon, uGround, clamp(-y * 6.0, 0.0, 1.0));
    // The sun: a bright disc and a soft glow around it.
    float s = max(dot(dir, -uSunDir), 0.0);
    float glow = s * s;
    glow *= glow;
    glow *= glow;
    glow *= glow; // s^16
    c += uSunColor * (smoothstep(0.9993, 0.9997, s) * 3.0 + glow * 0.2);
    fragColor = vec4(c, 1.0);
}
)";

// The sky seen through a perspective lens: a sphere round the eye in rings of elevation and
// segments of azimuth whose corners work out the colour (the gradient and the sun's soft glow
// change slowly, so blending them across a few degrees stays within a level of the exact colour).
// The corners' directions come from a fixed vertex buffer (GlDevice lays the gradient's two kinks,
// at the horizon and where the ground haze ends, on rings). It is drawn at depth 1 (a depth range
// of 1 to 1), so it shows only where no surface was drawn.
const char* const kSkyDomeVertex = R"(#version 330 core
layout(location = 0) in vec3 aDir;  // unit length
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform float uRadius;      // metres, between the near and far planes
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec3 vColor;
void main() {
    float y = aDir.y;
    // A gradient that climbs quickly off the horizon (about y^0.55) without a pow.
    float up = clamp(y, 0.0, 1.0);
    float t = up * (2.2 - 1.2 * up);
    vec3 c = y >= 0.0 ? mix(uHorizon, uZenith, t) : mix(uHorizon, uGround, clamp(-y * 6.0, 0.0, 1.0));
    // The sun's soft glow.
    float s = max(dot(aDir, -uSunDir), 0.0);
    float glow = s * s;
    glow *= glow;
    glow *= glow;
    glow *= glow; // s^16
    vColor = c + uSunColor * (glow * 0.2);
    gl_Position = uViewProj * vec4(uCamPos + aDir * uRadius, 1.0);
}
)";

// Writes the interpolated color as it comes, with alpha 1, so the work per pixel is next to
// nothing. It fits kSkyDomeVertex, whose vColor is a vec3; kLineVertex outputs a vec4 of the same
// name, which would not link with this stage and goes with kLineFragment instead.
const char* const kColorFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The sun's bright disc, added over the dome on a small square round the sun's direction, so only
// the pixels near it pay for the per-pixel disc.
const char* const kSunVertex = R"(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform float uRadius;
uniform vec3 uSunDir;       // direction the sunlight travels (world, unit length)
out vec3 vDir;
void main() {
    vec3 d = -uSunDir;
    vec3 u = normalize(cross(d, abs(d.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 v = cross(d, u);
    // Corners (-1,-1) (1,-1) (1,1), (-1,-1) (1,1) (-1,1); half a side of 0.05 is about 2.9 degrees,
    // past the disc's edge at 2.1.
    int k = gl_VertexID;
    vec2 c = vec2(k == 1 || k == 2 || k == 4 ? 1.0 : -1.0, k == 2 || k == 4 || k == 5 ? 1.0 : -1.0);
    vDir = d + (u * c.x + v * c.y) * 0.05;
    gl_Position = uViewProj * vec4(uCamPos + vDir * uRadius, 1.0);
}
)";

// Gives the disc alone, since the dome already carries the soft glow; the limits and the factor
// 3.0 equal those in kSkyFragment, so both ways of drawing the sky show the same sun. vDir is
// longer than 1 away from the center and has to be divided by its length. At the middle of a side
// of kSunVertex's square, s is 1 / sqrt(1 + 0.05 * 0.05), about 0.9988, which is under 0.9993: the
// color is black there, and adding it leaves the dome as it was, so the square's outline does not
// show.
const char* const kSunFragment = R"(#version 330 core
in vec3 vDir;
out vec4 fragColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
void main() {
    float s = dot(vDir, -uSunDir) * inversesqrt(dot(vDir, vDir));
    fragColor = vec4(uSunColor * (smoothstep(0.9993, 0.9997, s) * 3.0), 1.0);
}
)";

// Takes positions in the same units as uScreen and maps them straight to clip space without a
// matrix. With uScreen at 800 by 600, (0,0) becomes (-1,-1), the lower left corner in OpenGL's
// convention, (200,150) becomes (-0.5,-0.5) and (800,600) becomes (1,1), so y grows upwards. Both
// parts of uScreen must be above zero because they divide the position. All vertices share depth
// 0, so with depth testing off, what is drawn later lands on top.
const char* const kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kOverlayFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
void main() {
    fragColor = texture(uTex, vUv) * vColor;
}
)";

// Positions go through the view and projection only, so they must already be in world space;
// points in an object's own space would appear around the world origin. Color sits at location 1
// here but at location 2 in kOverlayVertex, where 1 holds the texture coordinates, so the two need
// different vertex layouts. Ends of different colors blend along the line.
const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Keeps the alpha of the vertex color, unlike kColorFragment, so lines can be see-through when
// blending is on. No light or fog is applied: a line has the same color at any distance.
const char* const kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Edge smoothing over the finished 3-D view: where the luminance changes sharply, blend along the
// edge's direction (a fast approximate anti-aliasing of a few texture reads). It runs in two passes,
// as a software rasteriser pays for every instruction of a branch that any pixel of a block takes:
// EDGE_PASS 0 copies the picture and marks the edge pixels in the depth buffer (depth 0), then
// EDGE_PASS 1, behind a depth test that only those pass, blends them. GlDevice puts the version
// line and the define in front.
const char* const kSmoothFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform sampler2D uTex;
uniform vec2 uInvSize;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    // Whole texels for the neighbourhood (no filtering: cheap on a software rasteriser).
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 top = textureSize(uTex, 0) - 1;
    vec3 m = texelFetch(uTex, p, 0).rgb;
    vec3 nw = texelFetch(uTex, clamp(p + ivec2(-1, -1), ivec2(0), top), 0).rgb;
    vec3 ne = texelFetch(uTex, clamp(p + ivec2(1, -1), ivec2(0), top), 0).rgb;
    vec3 sw = texelFetch(uTex, clamp(p + ivec2(-1, 1), ivec2(0), top), 0).rgb;
    vec3 se = texelFetch(uTex, clamp(p + ivec2(1, 1), ivec2(0), top), 0).rgb;
    float lm = luma(m), lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
    bool even = hi - lo < max(0.05, hi * 0.125);
#if EDGE_PASS == 0
    fragColor = vec4(m, 1.0);
    gl_FragDepth = even ? 1.0 : 0.0;
#else
    if (even) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 uv = (vec2(p) + 0.5) * uInvSize;
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uInvSize;
    vec3 a = 0.5 * (textureLod(uTex, uv + dir * (1.0 / 3.0 - 0.5), 0.0).rgb +
                    textureLod(uTex, uv + dir * (2.0 / 3.0 - 0.5), 0.0).rgb);
    vec3 b = a * 0.5 + 0.25 * (textureLod(uTex, uv - dir * 0.5, 0.0).rgb + textureLod(uTex, uv + dir * 0.5, 0.0).rgb);
    float lb = luma(b);
    fragColor = vec4((lb < lo || lb > hi) ? a : b, 1.0);
#endif
}
)";

} // namespace kestrel::glsl
