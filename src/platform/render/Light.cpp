/*
 * Copies the settings of lights, projectors and the scene's environment into the frame being
 * built, and lists their fields by name for scene data. Lights and projectors are appended, so
 * several can take part in one frame. The environment overwrites the frame's single Environment,
 * so if two submit, the values of the later one stand.
 */
#include "platform/render/Light.h"

#include "platform/scene/Reflect.h"

namespace kestrel {

void Light::submit(FrameBuilder& b) {
    LightDesc d;
    d.type = type;
    d.position = transform().position();
    d.direction = transform().forward();
    d.color = color;
    d.intensity = intensity;
    d.range = range;
    d.spotAngle = spotAngle;
    d.cookie = cookie;
    d.cookieSize = cookieSize;
    b.frame.lights.push_back(std::move(d));
}

void Projector::submit(FrameBuilder& b) {
    // Without a material there is nothing to throw onto surfaces, so the frame gets no entry.
    if (!material) return;
    ProjectorDesc d;
    d.position = transform().position();
    d.rotation = transform().rotation();
    d.orthographic = orthographic;
    d.fieldOfView = fieldOfView;
    d.orthographicSize = orthographicSize;
    d.aspect = aspectRatio;
    d.nearClip = nearClipPlane;
    d.farClip = farClipPlane;
    d.material = material;
    // The cast keeps the bit pattern: -1 becomes 0xFFFFFFFF, which ignores all 32 layers.
    d.ignoreLayers = static_cast<uint32_t>(ignoreLayers);
    b.frame.projectors.push_back(std::move(d));
}

void SceneEnvironment::submit(FrameBuilder& b) {
    // A reference, so the assignments below land in the frame itself and not in a copy.
    Environment& e = b.frame.environment;
    e.skyZenith = skyZenith;
    e.skyHorizon = skyHorizon;
    e.groundHaze = groundHaze;
    e.ambient = ambient;
    e.fog = fog;
    e.fogColor = fogColor;
    e.fogStart = fogStart;
    e.fogEnd = fogEnd;
}

KESTREL_ENUM(LightType, {"Directional", LightType::Directional}, {"Point", LightType::Point},
             {"Spot", LightType::Spot});

KESTREL_BEHAVIOUR(Light, "Light", [](auto& t) {
    t.field("lightType", &Light::type); // "type" names the behaviour in scene data
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("range", &Light::range);
    t.field("spotAngle", &Light::spotAngle);
    t.field("cookie", &Light::cookie);
    t.field("cookieSize", &Light::cookieSize);
});

// The quoted names are independent of the C++ members: renaming a member leaves its string, and so
// the scene data's key, as it was.
KESTREL_BEHAVIOUR(Projector, "Projector", [](auto& t) {
    t.field("nearClipPlane", &Projector::nearClipPlane);
    t.field("farClipPlane", &Projector::farClipPlane);
    t.field("fieldOfView", &Projector::fieldOfView);
    t.field("aspectRatio", &Projector::aspectRatio);
    t.field("orthographic", &Projector::orthographic);
    t.field("orthographicSize", &Projector::orthographicSize);
    t.field("ignoreLayers", &Projector::ignoreLayers);
    t.field("material", &Projector::material);
});

KESTREL_BEHAVIOUR(SceneEnvironment, "SceneEnvironment", [](auto& t) {
    t.field("skyZenith", &SceneEnvironment::skyZenith);
    t.field("skyHorizon", &SceneEnvironment::skyHorizon);
    t.field("groundHaze", &SceneEnvironment::groundHaze);
    t.field("ambient", &SceneEnvironment::ambient);
    t.field("fog", &SceneEnvironment::fog);
    t.field("fogColor", &SceneEnvironment::fogColor);
    t.field("fogStart", &SceneEnvironment::fogStart);
    t.field("fogEnd", &SceneEnvironment::fogEnd);
});

} // namespace kestrel
