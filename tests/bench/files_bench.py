#!/usr/bin/env python3
"""The file transfer's speed and memory on the namespaced link, in one run:
one large file (2 GB unless --mb says otherwise) sent from one copy of the
program to another, against the same file copied by qv_bench_tls_copy in
TLS 1.3 with the same library and in plain TCP between the same two
namespaces. Reports each rate, the program's rate as a share of each
yardstick, and the peak resident memory (VmHWM) of both copies.

Run by hand as root, not in CI:

    python3 tests/bench/files_bench.py [--mb 2048] [--build build]

Goals: at least 80 % of the TLS copy's rate and 50 % of plain TCP's, and
under 40 MB resident in either copy.
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import qv_e2e  # noqa: E402
from qv_e2e import Lan  # noqa: E402


def peak_rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"^VmHWM:\s+(\d+) kB", f.read(), re.M).group(1))


def yardstick(tool, a, b, src, dest, key_dir, plain):
    extra = ["--plain"] if plain else []
    server = subprocess.Popen(["ip", "netns", "exec", b.ns, tool, "serve", "4500", dest,
                               os.path.join(key_dir, "b.key")] + extra, stdout=subprocess.PIPE,
                              text=True)
    assert server.stdout.readline().strip() == "LISTENING"
    out = subprocess.run(["ip", "netns", "exec", a.ns, tool, "send", b.ip, "4500", src,
                          os.path.join(key_dir, "a.key")] + extra, capture_output=True, text=True,
                         check=True).stdout
    server.wait(timeout=600)
    size, seconds = out.split()[1:3]
    os.remove(dest)
    return int(size) / float(seconds)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mb", type=int, default=2048)
    ap.add_argument("--build", default="build")
    # The machines are shared: each round measures all three in turn, and
    # the medians are compared.
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()
    qv_e2e.require_root()
    binary = os.path.abspath(os.path.join(args.build, "bin", "Quorvane"))
    tool = os.path.abspath(os.path.join(args.build, "bench", "qv_bench_tls_copy"))
    with Lan("filesbench", binary=binary) as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        a.expect(r"^QUORVANE %s bob$" % re.escape(b.ip))
        src = os.path.join(a.home, "big.bin")
        block = os.urandom(1 << 20)
        with open(src, "wb") as f:
            for _ in range(args.mb):
                f.write(block)
        size = args.mb << 20
        dest = os.path.join(b.home, "copy.bin")
        runs = {"tcp": [], "tls": [], "program": []}
        for _ in range(args.rounds):
            runs["tcp"].append(yardstick(tool, a, b, src, dest, lan.tmp, True))
            runs["tls"].append(yardstick(tool, a, b, src, dest, lan.tmp, False))
            a.send(":sendfile bob " + src)
            n = b.expect(r"^OFFER (\d+) alice ").group(1)
            start = time.monotonic()
            b.send(":accept " + n)
            b.expect(r"^TRANSFER %s in done " % n, timeout=1800)
            runs["program"].append(size / (time.monotonic() - start))
            received = os.path.join(b.home, "home", "Downloads", "Quorvane", "big.bin")
            os.remove(received)
        rates = {k: sorted(v)[len(v) // 2] for k, v in runs.items()}
        rss = {"sender": peak_rss_kb(a.proc.pid), "receiver": peak_rss_kb(b.proc.pid)}
    mb = lambda r: r / (1 << 20)
    print("file %d MB, median of %d rounds" % (args.mb, args.rounds))
    for k in ("tcp", "tls", "program"):
        print("  %-8s %8.1f MB/s   (rounds: %s)" % (k, mb(rates[k]),
                                                  ", ".join("%.0f" % mb(r) for r in runs[k])))
    share_tls = rates["program"] / rates["tls"]
    share_tcp = rates["program"] / rates["tcp"]
    print("  program / tls  %5.1f %%  (goal >= 80 %%)" % (100 * share_tls))
    print("  program / tcp  %5.1f %%  (goal >= 50 %%)" % (100 * share_tcp))
    for k, v in rss.items():
        print("  peak RSS %-8s %6.1f MB  (goal < 40 MB)" % (k, v / 1024))
    ok = share_tls >= 0.8 and share_tcp >= 0.5 and max(rss.values()) < 40 * 1024
    print("goals met" if ok else "goals NOT met")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
