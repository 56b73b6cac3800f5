"""Signals and recordings of the voice runs: each peer speaks its own
signal, made from the speech sample, and what a peer hears is told apart by
cross-correlation with every speaker's signal."""
import os
import wave

import numpy as np

RATE = 8000
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def speech():
    with wave.open(os.path.join(DATA, "speech-8k16.wav"), "rb") as w:
        assert w.getframerate() == RATE and w.getsampwidth() == 2 and w.getnchannels() == 1
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)


def voices(count):
    """count signals of the same loudness that do not resemble each other:
    the sample forward and backward, at its own speed and sped up."""
    s = speech()
    fast = np.interp(np.arange(0, len(s), 1.37), np.arange(len(s)), s)
    slow = np.interp(np.arange(0, len(s), 0.71), np.arange(len(s)), s)
    pool = [s, s[::-1], fast, fast[::-1], slow, slow[::-1]]
    return pool[:count]


def noises(count, seconds=6):
    """count unrelated noise signals: in a mix of several, each one still
    stands out clearly from those that are not there."""
    rng = np.random.default_rng(20261222)
    out = []
    for _ in range(count):
        x = rng.normal(0, 1, RATE * seconds)
        x = np.convolve(x, np.ones(3) / 3, mode="same")  # a little softer at the top
        out.append(x / np.std(x) * 2500)
    return out


def write_wav(path, samples):
    x = np.clip(samples, -32767, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(x.tobytes())


def read_wav(path):
    """Mono samples at 8000 Hz as floats around 0; empty when nothing was
    recorded."""
    with wave.open(path, "rb") as w:
        n, width, rate, ch = w.getnframes(), w.getsampwidth(), w.getframerate(), w.getnchannels()
        raw = w.readframes(n)
    if width == 1:
        x = (np.frombuffer(raw, dtype=np.uint8).astype(np.float64) - 128.0) * 256.0
    else:
        x = np.frombuffer(raw, dtype="<i2").astype(np.float64)
    if ch == 2:
        x = x.reshape(-1, 2).mean(axis=1)
    if rate != RATE and len(x):
        x = np.interp(np.arange(0, len(x), rate / RATE), np.arange(len(x)), x)
    return x


def active(x, floor=200.0):
    """The part of a recording between its first and last loud second."""
    frame = RATE // 4
    loud = [i for i in range(0, len(x) - frame, frame) if np.std(x[i:i + frame]) > floor]
    if not loud:
        return x[:0]
    return x[loud[0]:loud[-1] + frame]


def similarity(heard, spoken):
    """Peak of the normalised cross-correlation of a piece of the recording
    with the looping signal (0 unrelated, 1 identical), and its lag in
    samples within one loop."""
    piece = heard[:RATE * 2] if len(heard) > RATE * 2 else heard
    if len(piece) < RATE // 4:
        return 0.0, 0
    loop = np.tile(spoken, int(np.ceil((len(piece) + len(spoken)) / len(spoken))) + 1)
    n = 1
    while n < len(loop) + len(piece):
        n *= 2
    p = (piece - piece.mean()) / (np.linalg.norm(piece - piece.mean()) or 1)
    corr = np.fft.irfft(np.fft.rfft(loop, n) * np.conj(np.fft.rfft(p, n)), n)[:len(spoken)]
    # Energy of the loop under the window, for every lag.
    c2 = np.concatenate(([0.0], np.cumsum(loop * loop)))
    c1 = np.concatenate(([0.0], np.cumsum(loop)))
    m = len(piece)
    lags = np.arange(len(spoken))
    e = c2[lags + m] - c2[lags] - (c1[lags + m] - c1[lags]) ** 2 / m
    score = corr / np.sqrt(np.maximum(e, 1e-9))
    best = int(np.argmax(np.abs(score)))
    return float(abs(score[best])), best


def who_speaks(heard, signals):
    """Similarity of the recording with each signal: the best of its one
    second pieces, a quarter second apart, after its first second. A block
    that comes late leaves a gap in the real-time recording and shifts
    what follows; short pieces see past it."""
    x = heard[RATE:]
    starts = range(0, max(1, len(x) - RATE + 1), RATE // 4)
    return [max(similarity(x[i:i + RATE], s)[0] for i in starts) for s in signals]
