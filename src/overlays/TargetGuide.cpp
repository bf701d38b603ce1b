#include "overlays/TargetGuide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gamestate/RouteStop.h"
#include "math/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

Vec2 TargetGuide::edgePoint(Vec2 dir, float width, float height, float marginX, float marginY) {
    const float hx = std::max(0.5f * width - marginX, 1.0f), hy = std::max(0.5f * height - marginY, 1.0f);
    // On the ellipse inside that rectangle: along the sides it reaches the margins, and towards the
    // corners, where the HUD's buttons are, it stays further in.
    const float k = std::sqrt((dir.x / hx) * (dir.x / hx) + (dir.y / hy) * (dir.y / hy));
    const float t = k > 1e-9f ? 1.0f / k : 0.0f;
    return {0.5f * width + dir.x * t, 0.5f * height + dir.y * t};
}

std::string TargetGuide::distanceLabel(float metres) {
    // Written every frame, so the usual cases skip printf, rounding as it does (to nearest, ties to
    // even): below 1 km the float itself, above it the float km times ten, which a double holds
    // exactly.
    if (metres > 0.0f && metres < 1e9f) {
        if (metres < 999.5f) return std::to_string(static_cast<long>(std::nearbyint(double(metres)))) + " m";
        const long tenths = static_cast<long>(std::nearbyint(double(metres / 1000.0f) * 10.0));
        std::string text = std::to_string(tenths / 10);
        text += '.';
        text += static_cast<char>('0' + tenths % 10);
        text += " km";
        return text;
    }
    char text[32];
    if (metres < 999.5f)
        std::snprintf(text, sizeof text, "%.0f m", std::max(metres, 0.0f));
    else
        std::snprintf(text, sizeof text, "%.1f km", metres / 1000.0f);
    return text;
}

void TargetGuide::onStart() {
    if (!arrow)
        log::warning("TargetGuide on \"" + object().name() + "\": no arrow picture; the guide stays hidden");
    show(false);
}

void TargetGuide::followRoute() {
    Scene* scene = object().scene();
    if (!scene || scene->structureVersion() == seenVersion_) return;
    const bool first = seenVersion_ == ~std::uint64_t{0};
    seenVersion_ = scene->structureVersion();
    std::vector<Stop> standing;
    scene->forEachBehaviour<RouteStop>([&](RouteStop& s) { standing.push_back({s.order, &s.object()}); });
    if (first && standing.empty())
        log::warning("TargetGuide: the level's targets carry no RouteStop; nothing to point at");
    // A stop that has gone since the last look was taken: the route goes on after the furthest one.
    int taken = 0;
    for (const Stop& old : stops_) {
        const bool still = std::any_of(standing.begin(), standing.end(),
                                       [&](const Stop& s) { return s.order == old.order; });
        if (!still) taken = std::max(taken, old.order);
    }
    if (taken > 0) lastTaken_ = taken;
    stops_ = std::move(standing);
}

void TargetGuide::show(bool visible) {
    if (arrow && arrow->enabled() != visible) arrow->setEnabled(visible);
    if (distanceText && distanceText->enabled() != visible) distanceText->setEnabled(visible);
}

void TargetGuide::onGui() {
    followRoute();
    std::vector<int> orders;
    orders.reserve(stops_.size());
    for (const Stop& s : stops_)
        orders.push_back(s.order);
    const int next = RouteStop::next(orders, lastTaken_);
    target_ = nullptr;
    for (const Stop& s : stops_)
        if (s.order == next) target_ = s.object;
    const Camera* cam = Camera::main(context());
    const Screen& screen = context().screen;
    if (!target_ || !cam || !arrow) {
        show(false);
        return;
    }
    // Shown or hidden as ever; where it points and what it says only for a screen that someone sees.
    if (context().layoutUnread) {
        show(true);
        return;
    }
    const float w = static_cast<float>(screen.width());
    const float h = static_cast<float>(screen.height());

    const Vec3 at = target_->transform().position();
    const SceneObject* player = object().scene()->findWithTag("Player");
    const Vec3 from = player ? player->transform().position() : cam->transform().position();
    distance_ = Vec3::distance(at, from);

    const Vec3 s = cam->worldToScreenPoint(at);
    onScreen_ = s.z > 0.0f && s.x >= 0.0f && s.x < w && s.y >= 0.0f && s.y < h;
    Vec2 place;
    if (onScreen_) {
        pointing_ = {0.0f, -1.0f};
        place = {s.x, std::min(s.y + aboveTarget, h - edgeMarginY * h)};
    } else {
        Vec2 d{s.x - 0.5f * w, s.y - 0.5f * h};
        if (s.z <= 0.0f) {
            // Behind the camera the projection is mirrored: take the direction across the view.
            const Vec3 v = at - cam->transform().position();
            d = {Vec3::dot(v, cam->transform().right()), Vec3::dot(v, cam->transform().up())};
            // Straight behind: point down, the way a turn back starts to show it.
            if (d.length() < 1e-3f * v.length()) d = {0.0f, -1.0f};
        }
        pointing_ = d.normalized();
        if (pointing_.length() < 0.5f) pointing_ = {0.0f, -1.0f};
        place = edgePoint(pointing_, w, h, edgeMarginX * w, edgeMarginY * h);
    }

    // The picture keeps its size in step with the screen (48 px on a 1280 px wide one).
    const float size = std::max(28.0f, std::round(w / 26.0f));
    arrow->pixelInset = {-0.5f * size, -0.5f * size, size, size};
    arrow->rotation = std::atan2(-pointing_.x, pointing_.y) * kRad2Deg;
    const Vec3 old = arrow->transform().position();
    arrow->transform().setPosition({place.x / w, place.y / h, old.z});
    if (distanceText) {
        distanceText->setText(distanceLabel(distance_));
        // Beside the arrow on the side of the screen's centre, so it never leaves the screen.
        const Vec2 label =
            onScreen_ ? Vec2{place.x, place.y + 0.75f * size}
                      : Vec2{place.x - pointing_.x * 1.1f * size, place.y - pointing_.y * 1.1f * size};
        const Vec3 t = distanceText->transform().position();
        distanceText->transform().setPosition({label.x / w, label.y / h, t.z});
    }
    show(true);
}

KESTREL_BEHAVIOUR(TargetGuide, "TargetGuide", [](auto& t) {
    t.field("arrow", &TargetGuide::arrow);
    t.field("distanceText", &TargetGuide::distanceText);
    t.field("edgeMarginX", &TargetGuide::edgeMarginX);
    t.field("edgeMarginY", &TargetGuide::edgeMarginY);
    t.field("aboveTarget", &TargetGuide::aboveTarget);
});

} // namespace kestrel
