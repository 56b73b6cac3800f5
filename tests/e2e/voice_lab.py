"""The duplex figures offline: the same kinds of signal as the whole-program
measure, with the room's echo mixed in here, run through qv_voice_lab (the
processor alone on a clock of its own). Seconds instead of minutes for a
try of the canceller's settings.

    python3 tests/e2e/voice_lab.py [QV_VOICE_LAB] [RATE ...]
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import duplex_figures as df  # noqa: E402
import duplex_signals as ds  # noqa: E402
import voice_room as vr  # noqa: E402

import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "build", "tests", "qv_voice_lab")


def run(tool, rate, far, mic, choice="eng", block_ms=240):
    """What leaves the processor, moved back by the few milliseconds it
    holds the microphone (found against the microphone itself)."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = [os.path.join(tmp, n) for n in ("far", "mic", "out")]
        for path, x in zip(paths, (far, mic)):
            np.clip(x, -32767, 32767).astype("<i2").tofile(path)
        subprocess.run([tool, str(rate), str(block_ms), choice] + paths, check=True)
        out = np.fromfile(paths[2], dtype="<i2").astype(np.float64)
    best, lag = -2.0, 0
    for k in range(rate // 30):
        c = df.waveform_correlation(out[k:], mic, 0)
        if c > best:
            best, lag = c, k
    return np.concatenate([out[lag:], np.zeros(lag)])


def looped(x, n):
    return np.resize(x, n)


def echo(far, rate, delay_ms, gain_db):
    d = rate * delay_ms // 1000
    out = np.zeros(len(far))
    out[d:] = far[:len(far) - d] * 10 ** (gain_db / 20)
    return out


def table(tool, rate, block_ms=240):
    s = ds.Signals(rate)
    skip = int(ds.SKIP_SECONDS * rate)
    rows = {}
    for choice in (os.environ.get("QV_LAB_CHOICE", "eng"), ""):
        col = {}
        run_ = (lambda far, mic: run(tool, rate, far, mic, choice, block_ms)) if choice else \
            (lambda far, mic: mic)
        for gain in (-6, 0):
            heard = run_(s.far, echo(s.far, rate, 60, gain))
            col["single%d" % gain] = df.echo_left(heard[skip:], rate)
        near, far = s.near, s.far_continuous
        talk = df.talking(near, rate)
        talk[:skip * 50 // rate] = False
        heard = run_(far, near + echo(far, rate, 60, -6))
        col["double"] = df.near_level(heard, near, rate, talk)
        heard = run_(far, near)
        col["headset"] = df.near_level(heard, near, rate, talk)
        heard = run_(np.zeros(len(near)), near + s.babble)
        col["babble"] = df.envelope_match(heard, near, rate, talk)
        first = talk.copy()
        first[int(4 * 50):] = False
        later = talk.copy()
        later[:int(4 * 50)] = False
        heard = run_(far, near)
        col["start"] = df.near_level(heard, near, rate, first)[0] - \
            df.near_level(heard, near, rate, later)[0]
        heard = run_(s.tone, near)
        col["tone"] = df.waveform_correlation(heard[skip:], near[skip:], rate // 50)
        # A fan 10 dB under the talker: how far down it is in the pauses.
        fan = looped(ds.resampled(vr.fan_noise(), rate), len(near))
        fan *= np.std(near[talk.repeat(rate // 50)[:len(near)]]) / np.std(fan) / 10 ** 0.5
        heard = run_(np.zeros(len(near)), near + fan)
        pauses = ~df.talking(near, rate, 60.0)
        pauses[:int(4 * 50)] = False
        col["fan"] = float(df.dbfs(np.mean(df.frame_power(heard, rate)[:len(pauses)][pauses])))
        rows["on" if choice else "off"] = col
    return rows


def show(rate, rows):
    on, off = rows["on"], rows["off"]
    print("rate %d" % rate)
    for gain in (-6, 0):
        k = "single%d" % gain
        print("  single talk, echo %d dB: echo left %.1f dBFS mean, worst frame %.1f dBFS"
              " (off %.1f / %.1f)" % (gain, on[k][0], on[k][1], off[k][0], off[k][1]))
    for k in ("double", "headset"):
        print("  %s: near talker %.1f dB, %.0f %% > 10 dB down (off %.1f dB, %.0f %%)" % (
            k, on[k][0], on[k][1] * 100, off[k][0], off[k][1] * 100))
    print("  babble: envelope match %.3f (off %.3f)" % (on["babble"], off["babble"]))
    print("  first 4 s against later: %.1f dB (off %.1f)" % (on["start"], off["start"]))
    print("  steady far tone, no echo path: waveform correlation %.3f" % on["tone"])
    print("  fan 10 dB under the talker: %.1f dB less in the pauses" % (off["fan"] - on["fan"]))


if __name__ == "__main__":
    args = sys.argv[1:]
    tool = TOOL
    if args and not args[0].isdigit():
        tool = args.pop(0)
    for rate in [int(a) for a in args] or [8000, 16000]:
        show(rate, table(tool, rate))
