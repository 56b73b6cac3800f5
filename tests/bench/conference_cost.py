#!/usr/bin/env python3
"""What a conference of six costs each copy: an owner and five members, each
a whole program in a network namespace of its own on a virtual card whose
microphone loops speech, all speaking at once. Once every stream is under
way, each copy's threads are read from the scheduler (/proc/PID/task/*/
schedstat) at the start and the end of a quiet span:

  cpu_pct     CPU of all its threads, as a percentage of one core
  wakeups_s   times any of its threads was put on a processor, per second
              (a thread that sleeps until its next block counts once a block)

and, with --threads, the same for each thread (name and id).

Run by hand as root, not in CI (about half a minute per build):

    /usr/bin/python3 tests/bench/conference_cost.py [--seconds 10] [--processing on|off]
        [--binary build/bin/Quorvane [--binary other/bin/Quorvane ...]]

Several builds are measured one after another in the same run, each in a
conference of its own, so that their figures compare.
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from voice_peers import VoiceLan, know_each_other, qv_e2e, va  # noqa: E402


def threads(pid):
    """{(tid, name): (cpu ns, times run)} of every thread of pid."""
    out = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open(os.path.join(base, tid, "schedstat")) as f:
                cpu, _, runs = (int(v) for v in f.read().split()[:3])
            with open(os.path.join(base, tid, "comm")) as f:
                name = f.read().strip()
        except OSError:
            continue
        out[(tid, name)] = (cpu, runs)
    return out


def measure(binary, seconds, processing, per_thread):
    sig = [v * 0.5 for v in va.voices(6)]
    names = ["owner", "m1", "m2", "m3", "m4", "m5"]
    lan = VoiceLan("cost")
    lan.binary = binary
    with lan:
        peers = [lan.voice_peer(n, s, processing=processing) for n, s in zip(names, sig)]
        know_each_other(peers)
        owner = peers[0]
        owner.send(":conference")
        owner.expect(r"^TRAY modify icon=3 ")
        for p in peers[1:]:
            p.expect(r"^ROW~ %s icon=3 " % owner.ip.replace(".", r"\."))
        for p in peers[1:]:
            p.send(":conference")
            p.expect(r"^TRAY modify icon=4 tip=")
            owner.expect(r"^ROW~ %s icon=4 " % p.ip.replace(".", r"\."))
        time.sleep(4)  # every stream under way
        before = [threads(p.proc.pid) for p in peers]
        t0 = time.monotonic()
        time.sleep(seconds)
        after = [threads(p.proc.pid) for p in peers]
        span = time.monotonic() - t0
        rows = []
        for name, b, a in zip(names, before, after):
            cpu = sum(a[k][0] - b.get(k, (0, 0))[0] for k in a)
            runs = sum(a[k][1] - b.get(k, (0, 0))[1] for k in a)
            by_thread = {}
            for k in a:
                c, r = a[k][0] - b.get(k, (0, 0))[0], a[k][1] - b.get(k, (0, 0))[1]
                if r:
                    total = by_thread.setdefault("%s %s" % (k[1], k[0]), [0, 0, 0])
                    total[0] += c
                    total[1] += r
                    total[2] += 1
            rows.append((name, 100.0 * cpu / 1e9 / span, runs / span, by_thread))
        print("%s (processing %s, %.1f s)" % (binary, "as first started" if processing is None
                                                 else "on" if processing else "off", span))
        for name, cpu, wakeups, by_thread in rows:
            print("  %-6s cpu_pct=%.2f wakeups_s=%.1f" % (name, cpu, wakeups))
            if per_thread:
                for t, (c, r, n) in sorted(by_thread.items(), key=lambda kv: -kv[1][1]):
                    print("      %-16s x%d cpu_pct=%.3f wakeups_s=%.1f" % (
                        t, n, 100.0 * c / 1e9 / span, r / span))
        cpus = [r[1] for r in rows]
        wakes = [r[2] for r in rows]
        print("  all    cpu_pct=%.2f-%.2f wakeups_s=%.0f-%.0f" % (
            min(cpus), max(cpus), min(wakes), max(wakes)))


def main():
    qv_e2e.require_root()
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", action="append")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--processing", choices=["on", "off"])
    ap.add_argument("--threads", action="store_true")
    args = ap.parse_args()
    binaries = args.binary or [os.environ.get("QV_BINARY") or "build/bin/Quorvane"]
    processing = None if args.processing is None else args.processing == "on"
    for b in binaries:
        measure(os.path.abspath(b), args.seconds, processing, args.threads)


if __name__ == "__main__":
    main()
