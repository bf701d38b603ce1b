// GLSL 3.30 core sources of the renderer's programs.
#pragma once

namespace kestrel::glsl {

extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyDirVertex;
extern const char* const kSkyFragment;
extern const char* const kSkyDomeVertex;
extern const char* const kColorFragment;
extern const char* const kSunVertex;
extern const char* const kSunFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kSmoothFragment;

/// Point lights the surface shader takes at once (the nearest ones are chosen).
constexpr int kMaxPointLights = 8;
/// Instances of one mesh drawn by one instanced draw at most.
constexpr int kMaxInstances = 32;
/// Projectors the surface shader takes at once.
constexpr int kMaxProjectors = 4;

} // namespace kestrel::glsl
