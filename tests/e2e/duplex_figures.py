"""Figures of a call in which both ends may talk: how much of the near
talker's speech the far end gets while the far end's echo is in the
microphone, how much of that echo is left, and how well speech survives
babble. They work on a recording already aligned with the source that was
spoken (the offline lab and the whole-program measure both come here)."""
import numpy as np

FRAME_MS = 20


def frames(x, rate):
    n = rate * FRAME_MS // 1000
    m = len(x) // n
    return x[:m * n].reshape(m, n)


def dbfs(power):
    return 10 * np.log10(np.maximum(power, 1.0) / 32768.0 ** 2)


def frame_power(x, rate):
    f = frames(np.asarray(x, dtype=np.float64), rate)
    return np.mean((f - f.mean(axis=1, keepdims=True)) ** 2, axis=1)


def talking(source, rate, below_peak_db=25.0):
    """The frames in which a source speaks: within this many dB of its
    loudest frames (the 99th percentile, so one click sets no level)."""
    p = frame_power(source, rate)
    top = np.percentile(p, 99)
    return p > top * 10 ** (-below_peak_db / 10)


def near_level(heard, source, rate, mask):
    """The near talker's level as heard against as spoken, frame by frame
    over mask: (median dB, share of frames more than 10 dB down)."""
    ph, ps = frame_power(heard, rate), frame_power(source, rate)
    n = min(len(ph), len(ps), len(mask))
    m = mask[:n] & (ps[:n] > 0)
    if m.sum() < 10:
        return float("nan"), float("nan")
    d = 10 * np.log10(np.maximum(ph[:n][m], 1e-3) / ps[:n][m])
    return float(np.median(d)), float(np.mean(d < -10.0))


def echo_left(heard, rate):
    """What is left of an echo where only the far end spoke: (mean dBFS,
    worst 20 ms frame dBFS, the level 99 % of the frames stay below)."""
    p = frame_power(heard, rate)
    return float(dbfs(np.mean(p))), float(dbfs(np.max(p))), float(dbfs(np.percentile(p, 99)))


def envelope_match(heard, source, rate, mask):
    """Pearson correlation of the 20 ms loudness of what was heard and of
    the source over mask."""
    eh, es = np.sqrt(frame_power(heard, rate)), np.sqrt(frame_power(source, rate))
    n = min(len(eh), len(es), len(mask))
    m = mask[:n]
    if m.sum() < 10:
        return 0.0
    return float(np.corrcoef(eh[:n][m], es[:n][m])[0, 1])


def waveform_correlation(heard, source, max_lag):
    """The best correlation of the two waveforms with heard up to max_lag
    samples late: the clean-ups may hold back a few milliseconds."""
    best = 0.0
    for lag in range(max_lag + 1):
        n = min(len(heard) - lag, len(source))
        a = np.asarray(heard[lag:lag + n], dtype=np.float64)
        b = np.asarray(source[:n], dtype=np.float64)
        a, b = a - a.mean(), b - b.mean()
        norm = np.linalg.norm(a) * np.linalg.norm(b)
        if norm:
            best = max(best, float(a @ b / norm))
    return best
