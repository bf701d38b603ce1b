/*
 * Runs tweens from issue to completion on the game clock. add queues a tween; advance calls begin
 * once its delay has passed, apply while the duration lasts, and complete when it is up, which
 * writes the final value and calls back. begin leaves at most one live started tween per object
 * and kind. Ended tweens are only flagged dead during a pass and erased after it, and those issued
 * meanwhile wait in incoming_, so tweens_ keeps its size while it is walked.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>

#include "math/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace kestrel {

namespace {

// Game time is a double sum of float frame durations: ten frames of 0.02f end a hair before 0.2.
constexpr double kSlack = 1e-6;

// The punch shape: out to the full amount early, then a damped swing back that ends exactly at 0.
float punchShapeRaw(float f) {
    return std::sin(3.0f * kPi * f) * (1.0f - f) * (1.0f - f);
}

// Samples the raw shape once, on first use, so that punchShape can divide by its highest value and
// a punch of 0.7 reaches about 0.7 at its furthest.
float punchPeak() {
    static const float peak = [] {
        float best = 0.0f;
        for (int i = 1; i < 1000; ++i)
            best = std::max(best, punchShapeRaw(static_cast<float>(i) / 1000.0f));
        return best;
    }();
    return peak;
}

float punchShape(float f) {
    if (f <= 0.0f || f >= 1.0f) return 0.0f;
    return punchShapeRaw(f) / punchPeak();
}

Vec3 readValue(const SceneObject& o, TweenKind kind, bool local) {
    const Transform& t = o.transform();
    switch (kind) {
    case TweenKind::Move:
        return local ? t.localPosition() : t.position();
    case TweenKind::Rotate:
        return local ? t.localEulerAngles() : t.eulerAngles();
    case TweenKind::Scale:
    case TweenKind::PunchScale:
        return t.localScale();
    }
    return {};
}

void writeValue(SceneObject& o, TweenKind kind, bool local, Vec3 v) {
    Transform& t = o.transform();
    switch (kind) {
    case TweenKind::Move:
        local ? t.setLocalPosition(v) : t.setPosition(v);
        break;
    case TweenKind::Rotate:
        local ? t.setLocalEulerAngles(v) : t.setEulerAngles(v);
        break;
    case TweenKind::Scale:
    case TweenKind::PunchScale:
        t.setLocalScale(v);
        break;
    }
}

/// `base` with the axes that `args` names replaced by `values` (or by the args themselves).
Vec3 withNamed(Vec3 base, const TweenArgs& args, Vec3 values) {
    if (args.x) base.x = values.x;
    if (args.y) base.y = values.y;
    if (args.z) base.z = values.z;
    return base;
}

// Unnamed axes become 0, which withNamed ignores and which gives a punch no push on that axis.
Vec3 argValues(const TweenArgs& args) {
    return {args.x.value_or(0.0f), args.y.value_or(0.0f), args.z.value_or(0.0f)};
}

} // namespace

double TweenSystem::now() const {
    return clock_.timePrecise();
}

void TweenSystem::add(SceneObject& object, TweenKind kind, bool from, const TweenArgs& args) {
    Tween t;
    t.object = &object;
    t.kind = kind;
    t.from = from && kind != TweenKind::PunchScale;
    t.args = args;
    // Written as a negated test so that NaN becomes 0 as well as negative times.
    if (!(t.args.time >= 0.0f)) t.args.time = 0.0f;
    if (!(t.args.delay >= 0.0f)) t.args.delay = 0.0f;
    t.issuedAt = now();
    if (t.from) {
        // The value is read before it is overwritten, since begin later uses it as the target.
        // With x at 3 and .x = 10, x jumps to 10 now and eases back to 3.
        const Vec3 current = readValue(object, kind, args.local);
        t.original = current;
        writeValue(object, kind, args.local, withNamed(current, args, argValues(args)));
    }
    (advancing_ ? incoming_ : tweens_).push_back(std::move(t));
}

// Delay, duration, ease and callback count too, so a tween differing only in one of them replaces
// the running one.
bool TweenSystem::sameArguments(const Tween& a, const Tween& b) {
    return a.kind == b.kind && a.from == b.from && a.args == b.args;
}

bool TweenSystem::begin(Tween& t) {
    const Vec3 current = readValue(*t.object, t.kind, t.args.local);
    Vec3 base = current;
    for (Tween& r : tweens_) {
        // Waiting tweens are passed over: only one that has started can block this one or be
        // replaced by it.
        if (&r == &t || r.dead || !r.started || r.object != t.object || r.kind != t.kind) continue;
        if (sameArguments(r, t)) {
            t.dead = true;
            return false;
        }
        r.dead = true;
        // A punch cut short hands over its resting scale, so the object still comes back to it.
        if (t.kind == TweenKind::PunchScale) base = r.startValue;
    }
    t.started = true;
    t.startValue = base;
    switch (t.kind) {
    case TweenKind::Move:
    case TweenKind::Scale:
        t.endValue = withNamed(current, t.args, t.from ? t.original : argValues(t.args));
        break;
    case TweenKind::Rotate: {
        const Vec3 target = withNamed(current, t.args, t.from ? t.original : argValues(t.args));
        // The end is stored as the start plus the shortest turn, so it may leave the range 0 to
        // 360: from 350 to 10 is +20, ending at 370, and the plain interpolation in apply does not
        // go the long way round.
        t.endValue = {current.x + deltaAngle(current.x, target.x),
                      current.y + deltaAngle(current.y, target.y),
                      current.z + deltaAngle(current.z, target.z)};
        break;
    }
    case TweenKind::PunchScale:
        t.endValue = argValues(t.args); // the amount
        break;
    }
    return true;
}

void TweenSystem::apply(Tween& t, float fraction) {
    SceneObject& o = *t.object;
    if (t.kind == TweenKind::PunchScale) {
        writeValue(o, t.kind, false, t.startValue + t.endValue * punchShape(fraction));
        return;
    }
    const Vec3 v = Vec3::lerpUnclamped(t.startValue, t.endValue, easeValue(t.args.ease, fraction));
    if (t.kind == TweenKind::Rotate) {
        // Euler angles are coupled: the three are written together.
        writeValue(o, t.kind, t.args.local, v);
    } else {
        // Only the named axes are driven; others stay free for whatever else moves the object.
        writeValue(o, t.kind, t.args.local, withNamed(readValue(o, t.kind, t.args.local), t.args, v));
    }
}

void TweenSystem::complete(Tween& t) {
    // The end value exactly (a + (b - a) * 1 can miss b by a rounding step): callers test for it.
    SceneObject& o = *t.object;
    if (t.kind == TweenKind::PunchScale) {
        writeValue(o, t.kind, false, t.startValue);
    } else if (t.kind == TweenKind::Rotate) {
        writeValue(o, t.kind, t.args.local, t.endValue);
    } else {
        writeValue(o, t.kind, t.args.local,
                   withNamed(readValue(o, t.kind, t.args.local), t.args, t.endValue));
    }
    // Marked before the callbacks run, so count no longer includes this tween when one of them
    // asks.
    t.dead = true;
    if (t.args.onComplete.empty() || t.callbackGone) return;
    SceneObject* target = t.args.onCompleteTarget ? t.args.onCompleteTarget : t.object;
    std::vector<Behaviour*> receivers;
    const TypeRegistry& registry = TypeRegistry::get();
    for (const auto& b : target->behaviours()) {
        const TypeInfo* info = registry.typeOf(*b);
        if (info && info->findOperation(t.args.onComplete)) receivers.push_back(b.get());
    }
    if (receivers.empty()) {
        log::error("Tween completion: no behaviour of \"" + target->name() + "\" has the operation \"" +
                   t.args.onComplete + "\"");
        return;
    }
    const std::string operation = t.args.onComplete;
    for (Behaviour* b : receivers)
        callOperation(*b, operation);
}

void TweenSystem::advance() {
    advancing_ = true;
    const double time = now();
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        if (t.dead) continue;
        const double elapsed = time - t.issuedAt;
        if (!t.started) {
            if (elapsed + kSlack < t.args.delay) continue;
            if (!begin(t)) continue;
        }
        // Counted from the end of the delay, not from the frame that noticed it: with a delay of
        // 0.5 s and a duration of 1 s, a first pass at 0.6 s already applies fraction 0.1.
        const double running = elapsed - t.args.delay;
        // A duration of 0 completes on the pass that starts it and does not reach the division
        // below.
        if (running + kSlack >= t.args.time) {
            complete(t);
        } else {
            apply(t, static_cast<float>(std::max(0.0, running) / t.args.time));
        }
    }
    advancing_ = false;
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
                  tweens_.end());
    // A tween may have been stopped while it waited here; the rest get their first turn on the
    // next pass, with their delay already counting from issue.
    for (Tween& t : incoming_)
        if (!t.dead) tweens_.push_back(std::move(t));
    incoming_.clear();
}

void TweenSystem::stop(const SceneObject& object) {
    for (auto* list : {&tweens_, &incoming_})
        for (Tween& t : *list)
            if (t.object == &object) t.dead = true;
    // During a pass the flags are enough; erasing here would shift elements under the loop in
    // advance, which does the erasing itself afterwards.
    if (!advancing_)
        tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
                      tweens_.end());
}

void TweenSystem::forget(const SceneObject& object) {
    // Tweens of other objects carry on and only lose their callback, which would otherwise follow
    // a pointer to the departed object.
    for (auto* list : {&tweens_, &incoming_})
        for (Tween& t : *list)
            if (t.args.onCompleteTarget == &object) t.callbackGone = true;
    stop(object);
}

int TweenSystem::count(const SceneObject& object) const {
    int n = 0;
    for (auto* list : {&tweens_, &incoming_})
        for (const Tween& t : *list)
            if (!t.dead && t.object == &object) ++n;
    return n;
}

int TweenSystem::runningCount() const {
    // Tweens in incoming_ have not started, so only tweens_ needs counting.
    return static_cast<int>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.started && !t.dead; }));
}

} // namespace kestrel
