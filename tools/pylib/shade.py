"""Small shading helpers the picture generators share."""


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smooth(e0, e1, v):
    """0 below e0, 1 above e1, and a smooth step between."""
    t = clamp((v - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)
