#!/usr/bin/env python3
"""Writes the three alert sounds (stop, warning, notice) as small PCM WAVE files.

Run once from this folder; the written files are kept in the repository so the
build needs no generator. Re-run only to change how the alerts sound.
"""
import math
import struct
import wave

RATE = 22050


def tone(freqs, seconds, volume, fade=0.02):
    """Samples in -1..1 of a sum of sines with short fades against clicks."""
    n = int(RATE * seconds)
    edge = max(1, int(RATE * fade))
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(math.sin(2 * math.pi * f * t) for f in freqs) / len(freqs)
        env = min(1.0, i / edge, (n - 1 - i) / edge)
        out.append(v * env * volume)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write_mono8(name, samples):
    with wave.open(name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(max(0, min(255, int(round(128 + s * 127)))) for s in samples))


def write_stereo16(name, left, right):
    with wave.open(name, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for l, r in zip(left, right):
            frames += struct.pack("<hh", int(round(l * 32767)), int(round(r * 32767)))
        w.writeframes(bytes(frames))


# Stop: two short low buzzes, 0.44 s, mono 8-bit.
write_mono8("stop.wav", tone([220, 233], 0.18, 0.8) + silence(0.04) + tone([196, 207], 0.22, 0.8))

# Warning: a falling two-note call, 0.5 s, stereo 16-bit (the second note leans right).
a = tone([880], 0.22, 0.6) + silence(0.04) + tone([660], 0.24, 0.6)
b = tone([880], 0.22, 0.4) + silence(0.04) + tone([660], 0.24, 0.7)
write_stereo16("warning.wav", a, b)

# Notice: a soft rising chime, 0.7 s, mono 8-bit.
write_mono8("notice.wav", tone([660, 1320], 0.25, 0.5) + tone([990, 1980], 0.45, 0.5, fade=0.2))
