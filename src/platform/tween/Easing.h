// Easing curves of the tweens: map the fraction of a tween's duration that has passed (0 to 1) to the
// fraction of the way covered. Curves with "Back" and "Elastic" overshoot beyond 0 and 1 on the way.
#pragma once

namespace kestrel {

enum class Ease {
    OutExpo,      // fast start, long soft finish: 1 - 2^(-10 t)
    OutCirc,      // quarter circle
    OutBack,      // overshoots the end by about 10 % and settles back
    InQuad,       // t^2
    InOutQuad,    // t^2 up to half way, mirrored after
    InOutElastic, // springs about the start, then about the end
};

/// The eased fraction for `t` in [0, 1]; t outside that range is clamped. 0 maps to 0 and 1 to 1 exactly.
float easeValue(Ease ease, float t);
/// The name used in logs ("easeOutExpo", ...).
const char* easeName(Ease ease);

} // namespace kestrel
