#!/usr/bin/env python3
"""Writes the game's sounds into assets/sounds/ as 16-bit mono WAV files at 22050 Hz.

Everything is synthesised from sines and seeded noise, so the output is the same on every run.
Loops (engine run, stall horn, wheel roll, wind) join seamlessly: tones have a whole number of
cycles in the loop, and noise is cross-faded from the loop's end into its start. The engine run
loop is the sound at full power; the game pitches it down to about 0.4 at rest and up to about 1.2
at speed, so it keeps its partials below 5 kHz and does not alias when raised.

Usage: python3 tools/sounds/make_sounds.py  (from the repository root)
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "sounds"))
TAU = 2.0 * math.pi


def seconds(n):
    return int(round(n * RATE))


def noise(n, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def lowpass(x, cutoff_hz, order=3):
    """Low-pass filter: `order` one-pole stages in a row (6 dB per octave each)."""
    a = math.exp(-TAU * cutoff_hz / RATE)
    out = x
    for _ in range(order):
        y, stage = 0.0, []
        for v in out:
            y = (1.0 - a) * v + a * y
            stage.append(y)
        out = stage
    return out


def highpass(x, cutoff_hz):
    low = lowpass(x, cutoff_hz, 1)
    return [v - l for v, l in zip(x, low)]


def bandpass(x, low_hz, high_hz):
    return lowpass(highpass(x, low_hz), high_hz)


def normalise(x, peak):
    m = max(abs(v) for v in x) or 1.0
    return [v * peak / m for v in x]


def loop_crossfade(x, n, fade):
    """A loop of n samples from n + fade samples of a continuous signal: the tail fades into the head."""
    assert len(x) >= n + fade
    y = list(x[:n])
    for i in range(fade):
        t = i / fade
        # Equal power, since the two ends are uncorrelated.
        y[i] = x[i] * math.sin(0.5 * math.pi * t) + x[n + i] * math.cos(0.5 * math.pi * t)
    return y


def fade_edges(x, fade_in, fade_out):
    y = list(x)
    for i in range(min(fade_in, len(y))):
        y[i] *= i / fade_in
    for i in range(min(fade_out, len(y))):
        y[-1 - i] *= i / fade_out
    return y


def write(name, samples):
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767))) for v in samples)
        w.writeframes(frames)
    print(f"{path}: {len(samples) / RATE:.3f} s")


def engine_tone(n, crank_hz, brightness=1.0):
    """The exhaust note of a four-cylinder engine: partials of the crank frequency, strongest at the
    firing frequency (twice the crank's) and its multiples, falling off above about 1 kHz."""
    rng = random.Random(7)
    partials = []
    k = 1
    while k * crank_hz < 5000:
        f = k * crank_hz
        a = (1.0 if k % 2 == 0 else 0.35) / (1.0 + (f / (900.0 * brightness)) ** 2) / math.sqrt(k)
        partials.append((f, a, rng.uniform(0, TAU)))
        k += 1
    return [sum(a * math.sin(TAU * f * i / RATE + p) for f, a, p in partials) for i in range(n)]


def engine_run():
    # 1 s at a crank frequency of 47 Hz (2820 rpm): every partial has whole cycles in the loop.
    n = RATE
    tone = engine_tone(n, 47.0)
    # Firing pulses make the note throb at the crank frequency; 47 whole cycles per loop.
    throb = [1.0 + 0.25 * math.sin(TAU * 47.0 * i / RATE) for i in range(n)]
    fade = seconds(0.25)
    mech = loop_crossfade(bandpass(noise(n + fade, 11), 300.0, 2500.0), n, fade)
    mech = normalise(mech, 1.0)
    tone = normalise(tone, 1.0)
    return normalise([t * th + 0.12 * m for t, th, m in zip(tone, throb, mech)], 0.8)


def engine_start():
    # The starter cranks (slow compression chugs over a whine), then the engine catches and settles
    # at idle. 1.6 s: the player holds the start button this long.
    n = seconds(1.6)
    catch = seconds(1.15)
    whine = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 180.0 + 120.0 * min(t / 1.0, 1.0)
        phase += TAU * f / RATE
        whine[i] = 0.18 * (math.sin(phase) + 0.4 * math.sin(2 * phase)) * (1.0 if i < catch else max(0.0, 1.0 - (i - catch) / seconds(0.2)))
    chug_noise = lowpass(noise(n, 21), 600.0)
    chug_noise = normalise(chug_noise, 1.0)
    chugs = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        rate = 4.0 + 6.0 * min(t / 1.1, 1.0)  # compressions per second, speeding up
        phase += rate / RATE
        p = phase % 1.0
        # Each compression swells over 30 ms and dies away, so it thumps instead of clicking.
        pulse = math.sin(0.5 * math.pi * min(p * rate / 0.03, 1.0)) ** 2 * math.exp(-6.0 * p)
        fade = 1.0 if i < catch else max(0.0, 1.0 - (i - catch) / seconds(0.05))
        chugs[i] = 0.9 * pulse * fade * chug_noise[i]
    idle = normalise(engine_tone(n, 20.0, 0.7), 1.0)
    run = [0.0] * n
    for i in range(catch, n):
        t = (i - catch) / RATE
        # A cough at the catch, then a steady idle.
        env = min(t / 0.05, 1.0) * (1.0 + 0.8 * math.exp(-t / 0.08))
        run[i] = 0.6 * env * idle[i]
    out = [w + c + r for w, c, r in zip(whine, chugs, run)]
    return fade_edges(normalise(out, 0.8), seconds(0.01), seconds(0.08))


def stall_horn():
    # A reedy 420 Hz horn; 0.5 s holds 210 whole cycles.
    n = seconds(0.5)
    out = []
    for i in range(n):
        ph = TAU * 420.0 * i / RATE
        out.append(math.sin(ph) + 0.5 * math.sin(2 * ph) + 0.33 * math.sin(3 * ph) + 0.2 * math.sin(5 * ph))
    return normalise(out, 0.6)


def wheel_roll():
    # Tyre rumble: low noise with a slow bump at 12 Hz (12 whole cycles per loop).
    n = RATE
    fade = seconds(0.2)
    rumble = loop_crossfade(bandpass(noise(n + fade, 31), 40.0, 400.0), n, fade)
    rumble = normalise(rumble, 1.0)
    bump = [1.0 + 0.3 * math.sin(TAU * 12.0 * i / RATE) for i in range(n)]
    return normalise([r * b for r, b in zip(rumble, bump)], 0.7)


def wind():
    # Rushing air: band-limited noise that swells once per loop.
    n = 2 * RATE
    fade = seconds(0.4)
    air = loop_crossfade(bandpass(noise(n + fade, 41), 150.0, 1800.0), n, fade)
    air = normalise(air, 1.0)
    swell = [0.8 + 0.2 * math.sin(TAU * 0.5 * i / RATE) for i in range(n)]
    return normalise([a * s for a, s in zip(air, swell)], 0.7)


def bell(f, t, decay):
    return sum(a * math.sin(TAU * f * m * t) * math.exp(-t * decay * m) for m, a in ((1.0, 1.0), (2.76, 0.3), (5.4, 0.12)))


def coin():
    # The target chime: two bell notes a fifth apart (E6, then B6).
    n = seconds(0.6)
    out = []
    for i in range(n):
        t = i / RATE
        v = 0.6 * bell(1318.5, t, 6.0)
        if t >= 0.08:
            v += 0.7 * bell(1975.5, t - 0.08, 5.0)
        out.append(v)
    return fade_edges(normalise(out, 0.7), seconds(0.002), seconds(0.05))


def click():
    # A short, dry UI click.
    n = seconds(0.05)
    nz = highpass(noise(n, 51), 1500.0)
    out = [(0.6 * math.sin(TAU * 2200.0 * i / RATE) + 0.5 * nz[i]) * math.exp(-i / (0.004 * RATE)) for i in range(n)]
    return fade_edges(normalise(out, 0.6), 2, seconds(0.01))


def menu_music():
    """The front end's light looping tune: 8 bars of 4/4 at 112 beats a minute over C, G, A minor and
    F, with a soft pad, a plucked bass on beats 1 and 3, a bell arpeggio picked by a seeded walk over
    each chord's tones and a faint tick on the off-beats. Every note's tail wraps into the loop's
    start, so the loop joins seamlessly."""
    bpm = 112.0
    beat = 60.0 / bpm
    bars = 8
    n = seconds(bars * 4 * beat)
    out = [0.0] * n
    # Chord roots (Hz) and chord tones (semitones over the root) bar by bar.
    c3, g2, a2, f2 = 130.81, 98.0, 110.0, 87.31
    progression = [(c3, (0, 4, 7)), (g2, (0, 4, 7)), (a2, (0, 3, 7)), (f2, (0, 4, 7))] * 2

    def add(start_s, length_s, voice):
        s0 = seconds(start_s)
        for k in range(seconds(length_s)):
            out[(s0 + k) % n] += voice(k / RATE)

    def semis(f, st):
        return f * 2.0 ** (st / 12.0)

    rng = random.Random(81)
    for bar, (root, tones) in enumerate(progression):
        t0 = bar * 4 * beat
        # Pad: the triad an octave up, slow swell and release over the bar.
        for st in tones:
            f = semis(root * 2.0, st)
            bar_len = 4 * beat

            def pad(t, f=f, bar_len=bar_len):
                env = min(t / 0.4, 1.0) * min(max((bar_len + 0.3 - t) / 0.6, 0.0), 1.0)
                return 0.05 * env * (math.sin(TAU * f * t) + 0.3 * math.sin(TAU * 2.0 * f * t + 0.5))
            add(t0, 4 * beat + 0.3, pad)
        # Bass on beats 1 and 3.
        for b in (0, 2):
            def bass(t, f=root):
                return 0.22 * math.exp(-t / 0.35) * min(t / 0.004, 1.0) * (
                    math.sin(TAU * f * t) + 0.25 * math.sin(TAU * 2.0 * f * t))
            add(t0 + b * beat, 1.2, bass)
        # Bell arpeggio: eighth notes, two octaves up, a walk over the chord's tones (with rests).
        idx = rng.randrange(3)
        for e in range(8):
            if rng.random() < 0.2:
                continue
            idx = max(0, min(5, idx + rng.choice((-1, 1, 1, 2))))
            st = tones[idx % 3] + 12 * (idx // 3)
            f = semis(root * 4.0, st)

            def pluck(t, f=f):
                return 0.11 * bell(f, t, 3.0) * min(t / 0.003, 1.0)
            add(t0 + e * 0.5 * beat, 1.0, pluck)
        # A faint tick on each off-beat.
        tick = highpass(noise(seconds(0.04), 82 + bar), 5000.0)
        for b in range(4):
            def hat(t, tick=tick):
                i = int(t * RATE)
                return 0.05 * tick[i] * math.exp(-t / 0.008) if i < len(tick) else 0.0
            add(t0 + (b + 0.5) * beat, 0.04, hat)
    return normalise(out, 0.6)


def splash():
    # Water: a noisy burst that falls away, with a few bubbles rising in pitch.
    n = seconds(1.2)
    nz = bandpass(noise(n, 61), 300.0, 4000.0)
    out = [nz[i] * math.exp(-(i / RATE) / 0.25) for i in range(n)]
    rng = random.Random(62)
    for _ in range(9):
        start = rng.uniform(0.05, 0.7)
        f0 = rng.uniform(500.0, 1100.0)
        s = seconds(start)
        phase = 0.0
        for i in range(s, min(n, s + seconds(0.06))):
            t = (i - s) / RATE
            phase += TAU * f0 * (1.0 + 8.0 * t) / RATE
            out[i] += 0.25 * math.sin(phase) * math.exp(-t / 0.02)
    return fade_edges(normalise(out, 0.8), seconds(0.005), seconds(0.1))


def explosion():
    # A crash: a sharp crack, then a low boom that rumbles away.
    n = seconds(1.8)
    crack = highpass(noise(n, 71), 1000.0)
    boom = lowpass(noise(n, 72), 150.0)
    boom = normalise(boom, 1.0)
    out = []
    for i in range(n):
        t = i / RATE
        out.append(0.5 * crack[i] * math.exp(-t / 0.03) + boom[i] * math.exp(-t / 0.5) * min(t / 0.01, 1.0))
    return fade_edges(normalise(out, 0.9), seconds(0.002), seconds(0.2))


def main():
    os.makedirs(OUT, exist_ok=True)
    write("engine-run.wav", engine_run())
    write("engine-start.wav", engine_start())
    write("stall-horn.wav", stall_horn())
    write("wheel-roll.wav", wheel_roll())
    write("wind.wav", wind())
    write("coin.wav", coin())
    write("click.wav", click())
    write("menu-music.wav", menu_music())
    write("splash.wav", splash())
    write("explosion.wav", explosion())


if __name__ == "__main__":
    main()
