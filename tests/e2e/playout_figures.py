"""Figures of a received voice recording against the looping source it
came from, for 8-bit PCM where every block that arrived is an exact copy of
the source as an 8-bit card plays it.

Every stretch of the recording that is such a copy is found by looking up
64-sample windows in a table of the source's windows; its lag (recording
position minus source position) says how late it played. What lies between
two copies was concealed, or silent where nothing was played; what should
have been there is the source going on from the end of the copy before.
"""
import numpy as np

RATE = 8000
WINDOW = 64


def as_heard(signal, baffle=3):
    """The signal as an 8-bit microphone of the virtual card takes it from
    its 16-bit WAV file and the listener's noise gate (at its default)
    passes it, on the 16-bit scale."""
    x = np.clip(signal, -32767, 32767).astype(np.int16).astype(np.int64)
    u = (x >> 8) + 128
    u[np.abs(u - 127) < baffle] = 127
    return (u - 128) * 256


def largest_step(x):
    return int(np.max(np.abs(np.diff(x)))) if len(x) > 1 else 0


def _table(source):
    """Source offset of every 64-sample window (around the loop) that is
    loud enough to be told apart and occurs only once."""
    n = len(source)
    loop = np.concatenate((source, source[:WINDOW])).astype(np.int16)
    seen, table = set(), {}
    for o in range(n):
        w = loop[o:o + WINDOW]
        if np.abs(w).max() < 1024:
            continue
        key = w.tobytes()
        if key in seen:
            table.pop(key, None)
        else:
            seen.add(key)
            table[key] = o
    return table


def copies(recording, source):
    """[(start, end, lag)]: stretches of the recording that are the source,
    lag = start - source offset, unwrapped over the loop."""
    table = _table(source)
    n = len(source)
    r = recording.astype(np.int16)
    found = []  # (position, lag mod n)
    for t in range(0, len(r) - WINDOW + 1):
        o = table.get(r[t:t + WINDOW].tobytes())
        if o is not None:
            found.append((t, (t - o) % n))
    segs = []
    for t, lag in found:
        if segs and segs[-1][2] == lag and t <= segs[-1][1]:
            segs[-1][1] = t + WINDOW
        else:
            segs.append([t, t + WINDOW, lag])
    # A few windows alike by chance (concealment repeats the last pitch
    # period) are no copy.
    segs = [s for s in segs if s[1] - s[0] >= 4 * WINDOW]
    # Extend each copy over the quiet samples at its ends that match too.
    loop = lambda i: source[i % n]  # noqa: E731
    for i, s in enumerate(segs):
        lo = segs[i - 1][1] if i else 0
        while s[0] > lo and recording[s[0] - 1] == loop(s[0] - 1 - s[2]):
            s[0] -= 1
        hi = segs[i + 1][0] if i + 1 < len(segs) else len(recording)
        while s[1] < hi and recording[s[1]] == loop(s[1] - s[2]):
            s[1] += 1
    segs = _quiet_copies(segs, recording, source)
    # Unwrap the lag: it changes little from one copy to the next.
    out, prev = [], None
    for s0, s1, lag in segs:
        if prev is not None:
            lag += int(round((prev - lag) / n)) * n
        out.append((s0, s1, lag))
        prev = lag
    return out


def _runs(mask):
    """[(start, end)] of the runs of True in mask."""
    edges = np.flatnonzero(np.diff(np.concatenate(([0], mask.astype(np.int8), [0]))))
    return list(zip(edges[::2], edges[1::2]))


def _quiet_copies(segs, recording, source):
    """segs with the copies between them that are too quiet to be looked up
    (a received block of near silence between two lost ones): stretches of
    at least a window that equal the source at a neighbour's lag. A silent
    card plays 0, which the source as heard never holds, so silence is no
    such copy."""
    n = len(source)
    out = [list(segs[0])] if segs else []
    for prev, s in zip(segs, segs[1:]):
        g0, g1 = prev[1], s[0]
        t = np.arange(g0, g1)
        for lag in (prev[2], s[2]):
            runs = [(a, b) for a, b in _runs(recording[g0:g1] == source[(t - lag) % n])
                    if b - a >= WINDOW]
            if runs:
                out += [[g0 + a, g0 + b, lag] for a, b in runs]
                break
        out.append(list(s))
    merged = []
    for s in out:
        if merged and merged[-1][2] == s[2] and s[0] <= merged[-1][1]:
            merged[-1][1] = max(merged[-1][1], s[1])
        else:
            merged.append(s)
    return merged


def _gaps(got, lost, piece=RATE // 100):
    """Per sample: whether its 10 ms piece is silent though the lost audio
    there was not."""
    out = np.zeros(len(got), dtype=bool)
    for i in range(0, len(got), piece):
        g, l_ = got[i:i + piece], lost[i:i + piece]
        out[i:i + piece] = np.all(np.abs(g) <= 256) and np.sqrt(np.mean(l_ * l_)) > 512
    return out


def _longest(mask):
    return max((int(b - a) for a, b in _runs(mask)), default=0)


def _loud(x):
    """Whether audio is more than quiet: the level that tells lost audio
    worth concealing from a pause."""
    return len(x) > 0 and np.sqrt(np.mean(x * x)) > 512


def _dry(recording):
    """Per sample: whether the card ran dry there. It then records 128, the
    8-bit zero; what the listener's noise gate passes never is, as the gate
    turns it into 127."""
    return recording == 0


def figures(recording, source, seconds, settle=3.0, heard_speed=1.0, spoken_speed=1.0):
    """The figures of one recording: recording (int, 16-bit scale) of
    `seconds` of wall clock; source as_played, looping. heard_speed and
    spoken_speed: how fast the recording card's and the source card's
    clocks ran against nominal (1.0005: 500 ppm fast), so that the delay
    growth is in wall-clock time, the delay a listener lives with."""
    n = len(source)
    segs = copies(recording, source)
    f = {"seconds": seconds, "recorded": len(recording) / RATE}
    if not segs:
        f["error"] = "the source is not in the recording"
        return f
    first, last = segs[0][0], segs[-1][1]
    f["received_share"] = sum(e - s for s, e, _ in segs) / max(1, last - first)
    # The lag late in the call against the lag once settled: a recording
    # whose clock ran slow (or fast) against the sender's falls behind.
    # The lag at the settling time is that of the copy playing then (or the
    # next one), and one copy has one lag all through: a single long copy
    # kept to the clock exactly.
    t_settle = first + int(settle * RATE)
    early = next((s for s in segs if s[1] > t_settle), segs[-1])
    late = segs[-1]
    span = max(1, late[1] - max(early[0], t_settle))
    f["drift_pct"] = 100.0 * (late[2] - early[2]) / span
    lags = np.array([s[2] for s in segs], dtype=float)
    weights = np.array([s[1] - s[0] for s in segs], dtype=float)
    f["delay_above_fastest_ms"] = 1000.0 * float(
        np.average(lags - lags.min(), weights=weights)) / RATE
    def delay(at, lag):  # seconds from the source card's sample to the speaker
        return at / (RATE * heard_speed) - (at - lag) / (RATE * spoken_speed)
    f["delay_growth_ms"] = 1000.0 * (delay(late[1], late[2]) - delay(segs[0][0], segs[0][2]))
    # Between copies: concealment or silence, against what was lost.
    longest_silence = longest_gap = longest_voice_gap = longest_fill = 0
    dot = rr = ii = err = 0.0
    before = RATE // 25  # 40 ms: what a concealment can go on from
    for (s0, s1, lag), (t0, _, _) in zip(segs, segs[1:]):
        if t0 <= s1:
            continue
        got = recording[s1:t0].astype(float)
        lost = source[(np.arange(s1, t0) - lag) % n].astype(float)
        dot += float(got @ lost)
        rr += float(got @ got)
        ii += float(lost @ lost)
        err += float((got - lost) @ (got - lost))
        longest_fill = max(longest_fill, t0 - s1)
        # Silence (or silence through the noise gate, one step below zero);
        # a gap is such silence where the lost audio was not quiet itself.
        gap = _longest(_gaps(got, lost))
        longest_gap = max(longest_gap, gap)
        # Where what was heard before the loss was a pause too, going on
        # with the pause is all anyone can do: that the voice came back in
        # the lost audio is not known until audio comes again. The gaps
        # that playback itself makes are those after audio that sounded.
        if _loud(recording[max(s0, s1 - before):s1].astype(float)):
            longest_voice_gap = max(longest_voice_gap, gap)
        longest_silence = max(longest_silence, _longest(np.abs(got) <= 256))
    f["longest_fill_ms"] = 1000.0 * longest_fill / RATE
    f["longest_silence_ms"] = 1000.0 * longest_silence / RATE
    f["longest_gap_ms"] = 1000.0 * longest_gap / RATE
    f["longest_gap_after_voice_ms"] = 1000.0 * longest_voice_gap / RATE
    f["fill_ms"] = 1000.0 * sum(max(0, t0 - s1) for (_, s1, _), (t0, _, _) in
                                zip(segs, segs[1:])) / RATE
    # Correlation with the lost audio (silence: 0) and the error left, as
    # a share of the lost audio's energy (silence: 1); none where nothing
    # was lost.
    if ii > 0:
        f["fill_correlation"] = dot / np.sqrt(rr * ii) if rr > 0 else 0.0
        f["fill_error"] = err / ii
    dry = _dry(recording[first:last])
    f["dry_ms"] = 1000.0 * int(np.count_nonzero(dry)) / RATE
    f["longest_dry_ms"] = 1000.0 * _longest(dry) / RATE
    f["largest_step"] = largest_step(recording[first:last])
    f["source_step"] = largest_step(np.concatenate((source, source[:1])))
    return f
