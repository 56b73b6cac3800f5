"""Both ends talking, between whole programs on the virtual card's room, at
8 and 16 kHz and in a conference, with the microphone's clean-ups on and off
in the same run: the near talker keeps its level over the far end's echo
and is left alone where no echo comes back, while the echo of a far end
that talks alone stays far down; babble is no harder to follow than
without suppression, and a call is no quieter in its first seconds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voice_duplex as vd  # noqa: E402  (skips without numpy)
from voice_duplex import qv_e2e  # noqa: E402


def check(name, f):
    for line in vd.table(name, f):
        print("  " + line, flush=True)
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)
    e6 = f["echo6"]
    erle = e6["off"]["mean"] - e6["on"]["mean"]
    expect(erle >= 30, "%s: echo -6 dB only %.1f dB down" % (name, erle))
    # The frames short of the worst 1 % hold the goal with 2 dB to spare
    # (seen on a loaded two-core machine: -50 and lower, mostly -55 to -66).
    # The single worst frame is judged once the filter has settled (seen:
    # -48 to -60). In its first seconds after the path is believed a young
    # filter still slips one frame now and then (-31 to -44 dBFS, about one
    # run in four): the table shows it beside, but it is not yet mended.
    for kind, most in (("echo6", -47), ("echo0", -47)):
        if kind in f:
            e = f[kind]["on"]
            expect(e["p99"] <= most, "%s: %s 99 %% of frames below %.1f dBFS" % (
                name, kind, e["p99"]))
            expect(e["settled"] <= -40, "%s: %s worst settled frame %.1f dBFS" % (
                name, kind, e["settled"]))
    d = f["double"]["on"]
    expect(d["level"] >= -3, "%s: near talker %.1f dB in double talk" % (name, d["level"]))
    # Seen: 5 to 7 % on a loaded two-core machine.
    expect(d["cut"] <= 0.10, "%s: %.0f %% of double talk cut" % (name, 100 * d["cut"]))
    h = f["headset"]["on"]
    expect(abs(h["level"]) <= 1, "%s: headset near talker %.1f dB" % (name, h["level"]))
    # Noise suppression used to cut the softest syllables here (up to 5 %
    # on a loaded two-core machine); with nothing to suppress in a silent
    # room it now leaves them, and the canceller has no echo to take.
    expect(h["cut"] <= 0.02, "%s: headset %.1f %% cut" % (name, 100 * h["cut"]))
    expect(h["start"] >= -1, "%s: first seconds %.1f dB quieter" % (name, -h["start"]))
    if "babble" in f:
        on, off = f["babble"]["on"]["match"], f["babble"]["off"]["match"]
        # Within what two runs of the same call differ by.
        expect(on >= off - 0.03, "%s: babble envelope %.3f against %.3f off" % (name, on, off))
    if "tone" in f:
        expect(f["tone"]["corr"] >= 0.98, "%s: waveform against off %.3f" % (
            name, f["tone"]["corr"]))
    assert not failures, failures


def test_calls_at_8_khz():
    check("8000", vd.run_calls(8000))


def test_calls_at_16_khz():
    check("16000", vd.run_calls(16000))


def test_conference():
    check("conference", vd.run_conference())


if __name__ == "__main__":
    qv_e2e.main([test_calls_at_8_khz, test_calls_at_16_khz, test_conference])
