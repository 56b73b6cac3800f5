"""Smooth playback on and off, over a calm and a bad link, in one run: for
each link two calls at once between four copies in network namespaces, one
pair with smooth playback on and one with it off, the callees behind the
same faults. Prints a table of figures of what each callee recorded of its
caller (tests/e2e/playout_figures.py says how they are found).

Run by hand, as root, from the build folder's programs:
    /usr/bin/python3 tests/e2e/voice_playout_measure.py [--seconds 20] [--links calm,jitter,...]
    ... --seconds 60 --links skew+500,skew-500   (cards whose clocks are off)
"""
import argparse
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import VoiceLan, call, know_each_other, qv_e2e, va  # noqa: E402
import playout_figures as pf  # noqa: E402
import voice_network as vn  # noqa: E402

# name: (delay ms, jitter ms, loss %) on the callee's side
LINKS = {
    # A calm link between cards whose clocks are off: the caller's card
    # +500 ppm and the callee's -500 ppm, then the other way round.
    "skew+500": (0, 0, 0),
    "skew-500": (0, 0, 0),
    "calm": (0, 0, 0),
    "jitter": (50, 40, 0),
    "loss5": (0, 0, 5),
    "loss15": (0, 0, 15),
    "jitter+loss5": (50, 40, 5),
    "jitter+loss15": (50, 40, 15),
}


def measure(link, seconds, tag=None, keep=None):
    """{True: figures, False: figures} for the callee with smooth playback
    on and off, both over `link`."""
    ms, jitter, loss = LINKS[link]
    ppm = float(link[4:]) if link.startswith("skew") else 0
    sig = [v * 0.3 for v in va.voices(4)]
    out = {}
    with VoiceLan(tag or link.replace("+", "")) as lan:
        faults = []
        try:
            pairs = {}
            for k, smooth in enumerate((True, False)):
                # The microphone clean-ups off: what arrives is then an exact
                # copy of the source, block for block.
                a = lan.voice_peer("a%d" % k, sig[2 * k], smooth=smooth, processing=False,
                                   clock_ppm=ppm)
                b = lan.voice_peer("b%d" % k, sig[2 * k + 1], smooth=smooth, processing=False,
                                   clock_ppm=-ppm)
                pairs[smooth] = (a, b, sig[2 * k])
            for a, b, _ in pairs.values():
                if loss:
                    vn.drop_voice(b, loss)
                if ms:
                    faults.append(vn.Delay(lan, b, ms, jitter))
                    faults[-1].wait_through(a)
            know_each_other([p for a, b, _ in pairs.values() for p in (a, b)])
            started = {}
            for smooth, (a, b, _) in pairs.items():
                call(a, b)
                started[smooth] = time.monotonic()
            time.sleep(seconds)  # speech goes through; nothing here is timed
            ended = {}
            for smooth, (a, b, _) in pairs.items():
                a.send(":talk")
            for smooth, (a, b, _) in pairs.items():
                b.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS .*radio=on .*call=up"])
                ended[smooth] = time.monotonic()
                a.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS .*radio=on .*call=up"])
            for smooth, (a, b, spoken) in pairs.items():
                recording = va.read_wav(b.out).astype(int)
                if keep:
                    name = "%s-%s" % (link, "on" if smooth else "off")
                    np.save(os.path.join(keep, name + "-heard.npy"), recording)
                    np.save(os.path.join(keep, name + "-spoken.npy"), pf.as_heard(spoken))
                out[smooth] = pf.figures(recording, pf.as_heard(spoken),
                                         ended[smooth] - started[smooth],
                                         heard_speed=1 - ppm * 1e-6, spoken_speed=1 + ppm * 1e-6)
        finally:
            for f in faults:
                f.close()
    return out


ROWS = [
    ("drift_pct", "drift after 3 s, %", "%+.2f"),
    ("longest_silence_ms", "longest silence, ms", "%.0f"),
    ("longest_gap_ms", "longest silence where the voice went on, ms", "%.0f"),
    ("longest_gap_after_voice_ms", "  the same where voice was heard before, ms", "%.0f"),
    ("longest_fill_ms", "longest stretch not received, ms", "%.0f"),
    ("fill_ms", "all not received, ms", "%.0f"),
    ("fill_correlation", "fill vs lost audio, correlation (silence 0)", "%.2f"),
    ("fill_error", "fill vs lost audio, error energy (silence 1)", "%.2f"),
    ("largest_step", "largest step (source's in brackets)", "%d"),
    ("dry_ms", "the card ran dry, ms in all", "%.0f"),
    ("longest_dry_ms", "the card ran dry, longest, ms", "%.0f"),
    ("delay_above_fastest_ms", "delay above the fastest block, ms", "%.0f"),
    ("delay_growth_ms", "delay growth over the call, ms", "%.0f"),
]


def table(results):
    links = list(results)
    head = "%-46s" % "" + "".join("%17s" % l for l in links)
    print(head)
    print("%-46s" % "" + "".join("%9s%8s" % ("on", "off") for _ in links))
    for key, label, fmt in ROWS:
        cells = ""
        for l in links:
            for smooth in (True, False):
                f = results[l][smooth]
                v = f.get(key)
                text = "-" if v is None else fmt % v
                if key == "largest_step" and v is not None:
                    text += "(%d)" % f["source_step"]
                cells += "%9s" % text if smooth else "%8s" % text
        print("%-46s%s" % (label, cells))
    for l in links:
        for smooth in (True, False):
            if "error" in results[l][smooth]:
                print("%s %s: %s" % (l, "on" if smooth else "off", results[l][smooth]["error"]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--links", default=",".join(l for l in LINKS if not l.startswith("skew")),
                    help="also skew+500 and skew-500: cards whose clocks are off")
    ap.add_argument("--keep", help="a folder for the recordings (numpy files)")
    args = ap.parse_args()
    qv_e2e.require_root()
    missing = vn.missing_tools()
    if missing:
        print("SKIP: %s missing (scripts/deps.d/voice.txt)" % " ".join(missing))
        sys.exit(qv_e2e.SKIP)
    results = {}
    for link in args.links.split(","):
        print("== %s" % link, flush=True)
        results[link] = measure(link, args.seconds, keep=args.keep)
        for smooth in (True, False):
            print("  %s: %s" % ("on " if smooth else "off", results[link][smooth]), flush=True)
    table(results)


if __name__ == "__main__":
    main()
