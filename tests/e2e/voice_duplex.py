"""Calls in which both ends talk, between whole programs in network
namespaces on the virtual card's room, each kind of call once with the
microphone's clean-ups and once without, all at once so they share one
machine load. What the far end hears of the near end tells:

  - echo left where only the far end speaks (60 ms at -6 dB and at 0 dB);
  - the near talker's level while the far end never pauses, with that echo
    and with none at all (a headset), frame by frame against as spoken;
  - how well speech keeps its envelope in babble as loud as itself;
  - the first four seconds of a call against the rest of it;
  - with a steady tone from the far end and no echo path, the near
    talker's waveform against what the call without clean-ups delivers.

    python3 tests/e2e/voice_duplex.py [8000|16000|conference ...]  (as root)
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voice_room as vr  # noqa: E402  (skips without numpy)
from voice_room import RoomLan, call, hang_up, know_each_other, qv_e2e, va  # noqa: E402
import duplex_figures as df  # noqa: E402
import duplex_signals as ds  # noqa: E402

import numpy as np  # noqa: E402

RATE = va.RATE  # recordings are read at this rate, whatever the call's
QUALITY = {8000: vr.voice_peers.PCM16, 16000: 11}  # 16-bit PCM mono
SECONDS = 22.0
CASES = ("echo6", "echo0", "double", "headset", "babble", "tone")
CONFERENCE_CASES = ("echo6", "double", "headset")


def aligned_source(x, loop, skip=ds.SKIP_SECONDS):
    """The looping source as it lines up with each sample of the recording
    (period by period, so a late block that shifts what follows is
    followed), and where that line-up holds."""
    n = len(loop)
    src = np.zeros(len(x))
    valid = np.zeros(len(x), dtype=bool)
    for a in range(int(skip * RATE), len(x), n):
        piece = x[a:a + n]
        if len(piece) < 2 * RATE:
            break
        lag, score = vr.circular_lag(piece, loop)
        if score > 0.3:
            src[a:a + len(piece)] = loop[(lag + np.arange(len(piece))) % n]
            valid[a:a + len(piece)] = True
    return src, valid


def frame_mask(valid):
    f = df.frames(valid.astype(np.float64), RATE)
    return f.min(axis=1) > 0


def near_figures(x, loop):
    src, valid = aligned_source(x, loop)
    talk = df.talking(src, RATE) & frame_mask(valid)
    level, cut = df.near_level(x, src, RATE, talk)
    src0, valid0 = aligned_source(x, loop, skip=0.0)
    talk0 = df.talking(src0, RATE) & frame_mask(valid0)
    first, later = talk0.copy(), talk0.copy()
    first[int(4 * 1000 / df.FRAME_MS):] = False
    later[:int(4 * 1000 / df.FRAME_MS)] = False
    start = df.near_level(x, src0, RATE, first)[0] - df.near_level(x, src0, RATE, later)[0]
    return {"level": level, "cut": cut, "start": start}


def periods(x, loop):
    """The whole periods of the recording after the first seconds, each
    from where the source begins."""
    n = len(loop)
    out = []
    a = int(ds.SKIP_SECONDS * RATE)
    while a + 2 * n <= len(x):
        lag, _ = vr.circular_lag(x[a:a + n], loop)
        begin = a + (n - lag) % n
        out.append(x[begin:begin + n])
        a = begin + n
    return out


def first_sound(x):
    """Where the recording first holds sound: the far end's own recording
    may begin before the near end is heard at all (a conference's owner)."""
    loud = np.nonzero(df.frame_power(x, RATE) > 32768.0 ** 2 * 1e-7)[0]
    return int(loud[0]) * RATE * df.FRAME_MS // 1000 if len(loud) else 0


def figures(kind, heard, s):
    if kind in ("echo6", "echo0"):
        # The canceller's first seconds, while it learns, count from when
        # its echo first comes.
        start = first_sound(heard)
        mean, worst, most = df.echo_left(heard[start + int(ds.SKIP_SECONDS * RATE):], RATE)
        _, settled, _ = df.echo_left(heard[start + int(ds.SETTLED_SECONDS * RATE):], RATE)
        return {"mean": mean, "worst": worst, "p99": most, "settled": settled}
    if kind == "babble":
        src, valid = aligned_source(heard, s.near_period)
        talk = df.talking(src, RATE) & frame_mask(valid)
        return {"match": df.envelope_match(heard, src, RATE, talk)}
    if kind == "tone":
        return {"periods": periods(heard, s.near_period)}
    return near_figures(heard, s.near_period)


def peers_for(lan, kind, on, s, quality, tag):
    """(near, far) of one call of this kind: the far end hears the near
    end, whose room holds the echo or the babble."""
    room, near_signal, far_signal = [], s.near_period, s.far_continuous_period
    if kind in ("echo6", "echo0"):
        room = ["--virtual-echo=60:%d" % (-6 if kind == "echo6" else 0)]
        near_signal, far_signal = None, s.far_period
    elif kind == "double":
        room = ["--virtual-echo=60:-6"]
    elif kind == "babble":
        path = lan.noise_file("babble.wav", s.babble)
        level = vr.db(np.std(s.near_period[:int(ds.NEAR_TURN[0] * RATE)]))
        room = ["--virtual-noise=%s:%.1f" % (path, level)]
        far_signal = None
    elif kind == "tone":
        far_signal = s.tone_period
    near = lan.room_peer("n" + tag, near_signal, on, room, quality)
    far = lan.room_peer("f" + tag, far_signal, on, (), quality)
    return near, far


def run_calls(rate, seconds=SECONDS, kinds=CASES):
    """{kind: {"on"|"off": figures}} of two-party calls at this rate."""
    s = ds.Signals(RATE)
    pairs = []
    with RoomLan("duplex%d" % rate) as lan:
        for kind in kinds:
            for on in (True, False):
                tag = "%s%s" % (kind, "on" if on else "off")
                pairs.append((kind, on) + peers_for(lan, kind, on, s, QUALITY[rate], tag))
        know_each_other([p for pair in pairs for p in pair[2:]])
        for _, _, near, far in pairs:
            call(near, far)
        time.sleep(seconds)  # the length of the recordings; nothing is timed by it
        for _, _, near, far in pairs:
            hang_up(near, far)
        keep(pairs)
        return collect(pairs, s)


def run_conference(seconds=SECONDS, kinds=CONFERENCE_CASES):
    """The same in conferences of two (one network each, a conference being
    the network's own) of the owner's talk quality at 8 kHz: the owner hears
    a member whose room holds the echo."""
    s = ds.Signals(RATE)
    lans, pairs = [], []
    try:
        for kind in kinds:
            for on in (True, False):
                tag = "%s%s" % (kind, "on" if on else "off")
                lan = RoomLan("dc" + tag[:6] + tag[-2:])
                lan.__enter__()
                lans.append(lan)
                member, owner = peers_for(lan, kind, on, s, QUALITY[8000], tag)
                pairs.append((kind, on, member, owner))
        conferences = [(o, m) for _, _, m, o in pairs]
        vr.join_conferences(conferences)
        time.sleep(seconds)
        vr.leave_conferences(conferences)
        keep(pairs)
        return collect(pairs, s)
    finally:
        for lan in lans:
            lan.__exit__(None, None, None)


def keep(pairs):
    where = os.environ.get("QV_DUPLEX_KEEP")
    if where:  # the recordings, for a closer look
        os.makedirs(where, exist_ok=True)
        for _, _, near, far in pairs:
            qv_e2e.shutil.copy(far.out, os.path.join(where, near.nick + ".wav"))
            qv_e2e.shutil.copy(near.out, os.path.join(where, near.nick + "-played.wav"))


def collect(pairs, s):
    out = {}
    for kind, on, near, far in pairs:
        out.setdefault(kind, {})["on" if on else "off"] = figures(kind, va.read_wav(far.out), s)
    if "tone" in out:
        # Half a second at a time, the median: a block that came late on
        # either call (a loaded machine) spoils its own piece, not the call.
        piece = RATE // 2
        scores = []
        for on, off in zip(out["tone"]["on"]["periods"], out["tone"]["off"]["periods"]):
            for a in range(0, min(len(on), len(off)) - piece, piece):
                if np.std(off[a:a + piece]) < 100:  # a pause of the talker
                    continue
                scores.append(df.waveform_correlation(on[a:a + piece], off[a:a + piece],
                                                      RATE // 50))
        out["tone"]["corr"] = float(np.median(scores or [0.0]))
    return out


def table(name, f):
    """The figures as rows: processing on, off, and the goal."""
    rows = ["%s | on | off | goal" % name]

    def row(text, key, fmt, goal):
        if key[0] in f:
            on, off = f[key[0]]["on"], f[key[0]]["off"]
            rows.append("%s | %s | %s | %s" % (text, fmt(on), fmt(off), goal))
    row("single talk, echo 60 ms -6 dB: echo left", ("echo6",),
        lambda x: "%.1f dBFS, worst frame %.1f, settled %.1f (99 %% below %.1f)" % (
            x["mean"], x["worst"], x["settled"], x["p99"]), "inaudible")
    row("single talk, echo 60 ms 0 dB: worst frame", ("echo0",),
        lambda x: "%.1f dBFS, settled %.1f (99 %% below %.1f)" % (
            x["worst"], x["settled"], x["p99"]), "below -45 dBFS")
    row("double talk with echo -6 dB: near talker (median)", ("double",),
        lambda x: "%.1f dB" % x["level"], ">= -3 dB")
    row("double talk: frames more than 10 dB down", ("double",),
        lambda x: "%.0f %%" % (100 * x["cut"]), "<= 10 %")
    row("headset, no echo path: near talker while the far end talks", ("headset",),
        lambda x: "%.1f dB, %.0f %% > 10 dB down" % (x["level"], 100 * x["cut"]),
        "within 1 dB, <= 2 %")
    row("babble at 0 dB SNR: envelope match", ("babble",), lambda x: "%.3f" % x["match"],
        "no worse than off")
    row("first 4 s against later, both talking (headset)", ("headset",),
        lambda x: "%+.1f dB" % x["start"], "no quieter")
    if "tone" in f:
        rows.append("steady far tone, no echo path: waveform against off | %.3f | 1 | >= 0.9"
                    % f["tone"]["corr"])
    return rows


if __name__ == "__main__":
    qv_e2e.require_root()
    for what in sys.argv[1:] or ["8000", "16000", "conference"]:
        f = run_conference() if what == "conference" else run_calls(int(what))
        for line in table(what, f):
            print(line, flush=True)
