#!/usr/bin/env python3
"""Many copies on one LAN: N terminal copies, each in a network namespace of
its own on one bridge, started one after another and released at the same
moment, then through one automatic refresh (each copy's own, 1800 ticks
after its start, so all at once) and one refresh that every copy is told to
do at the same moment. Reports, for each phase:

  whole_s      time from the release (or the refresh) until every list holds
               every other copy
  lists_short  lists that miss rows once the purge has run, and rows_lost
               how many rows they miss together
  drops        datagrams the kernel dropped for a full receive buffer
               (Udp RcvbufErrors, all namespaces)
  broadcasts   broadcast and multicast frames on the bridge: WhoIsThere,
               ARP requests, and what the links say on their own (IPv6)
  cpu_ms       CPU per copy (mean and max) spent in the phase

Run by hand as root, not in CI (a run takes about four minutes):

    python3 tests/bench/scale_run.py -n 50 [--binary build/bin/Quorvane]

Copies use the virtual sound card and no event sounds (--alsa: the
machine's card). Every namespace and process goes when the run ends.

Each namespace knows every other copy's hardware address before the start
(permanent neighbour entries), as hosts on a LAN that has run for a while
do. Without that (--arp), every copy's first datagram to each peer waits for
an ARP broadcast, and all copies resolve all others at the start and again
at the automatic refresh (the kernel forgets entries unused for a minute
once it holds more than 128): with 250 copies about 31,000 ARP broadcasts,
one for each pair. On a real LAN each host handles them on its own
processor; here the bridge hands each one to every namespace in the sending
copy's own time, so the whole LAN's ARP work runs on this machine's cores
and is counted as the copies' CPU: most of the figures, and little of it
the program's.
"""
import argparse
import os
import re
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REFRESH_S = 180.0  # 1800 ticks of 100 ms
PURGE_S = 5.0      # 50 ticks
SETTLE_S = 3.0     # after the purge, before the lists are counted


def sh(*args, check=True):
    return subprocess.run(args, check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True).stdout


class Copy:
    def __init__(self, index, ns, ip, home):
        self.index, self.ns, self.ip, self.home = index, ns, ip, home
        self.rows = set()
        self.buffer = b""
        self.proc = None
        self.whole_at = None
        self.cleared_at = None
        self.armed = True  # whole_at counts from the start or the next clear

    def cpu_ns(self):
        """CPU of all its threads so far (nanoseconds, from the scheduler)."""
        total = 0
        task_dir = "/proc/%d/task" % self.proc.pid
        try:
            for task in os.listdir(task_dir):
                with open(os.path.join(task_dir, task, "schedstat")) as f:
                    total += int(f.read().split()[0])
        except OSError:
            pass
        return total

    def feed(self, data, now, want):
        self.buffer += data
        while b"\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\n", 1)
            text = line.decode("utf-8", "replace")
            m = re.match(r"^ROW([+~-]) (\S+)", text)
            if m and m.group(1) == "+":
                self.rows.add(m.group(2))
            elif m and m.group(1) == "-":
                self.rows.discard(m.group(2))
            elif text.startswith("ROWS cleared"):
                self.rows.clear()
                self.cleared_at = now
                self.whole_at = None
                self.armed = True
            if self.armed and self.whole_at is None and len(self.rows) >= want:
                self.whole_at = now


def mac_of(index):
    return "02:98:00:00:%02x:%02x" % (index >> 8, index & 0xFF)


class Lan:
    def __init__(self, n, binary, alsa, arp):
        self.n, self.binary, self.alsa, self.arp = n, binary, alsa, arp
        self.tag = "qvscale%d" % os.getpid()
        self.tmp = tempfile.mkdtemp(prefix=self.tag + "-")
        self.namespaces = []
        self.copies = []
        self.sel = selectors.DefaultSelector()

    def netns(self, name):
        sh("ip", "netns", "add", name)
        self.namespaces.append(name)
        sh("ip", "-n", name, "link", "set", "lo", "up")

    def build(self):
        switch = self.tag + "-sw"
        self.netns(switch)
        sh("ip", "-n", switch, "link", "add", "br0", "type", "bridge")
        sh("ip", "-n", switch, "link", "set", "br0", "up")
        for i in range(1, self.n + 1):
            ns = "%s-p%d" % (self.tag, i)
            self.netns(ns)
            ip = "10.98.%d.%d" % (i // 250, i % 250 + 1)
            sh("ip", "-n", ns, "link", "add", "eth0", "address", mac_of(i), "type", "veth", "peer",
               "name", "p%d" % i, "netns", switch)
            sh("ip", "-n", switch, "link", "set", "p%d" % i, "master", "br0", "up")
            sh("ip", "-n", ns, "addr", "add", ip + "/16", "dev", "eth0")
            sh("ip", "-n", ns, "link", "set", "eth0", "up")
            home = os.path.join(self.tmp, "c%d" % i)
            for sub in ("app", "run", "config"):
                os.makedirs(os.path.join(home, sub))
            os.chmod(os.path.join(home, "run"), 0o700)
            with open(os.path.join(home, "app", "Quorvane.conf"), "wb") as f:
                f.write(b"[Network]\r\nNickType=2\r\nNickname=c%d\r\n\r\n"
                        b"[Sounds]\r\nDisableSoundMessages=1\r\n\r\n" % i)
            self.copies.append(Copy(i, ns, ip, home))
        if not self.arp:
            self.fill_neighbours()

    def fill_neighbours(self):
        for c in self.copies:
            batch = os.path.join(self.tmp, "neigh-%d" % c.index)
            with open(batch, "w") as f:
                for o in self.copies:
                    if o is not c:
                        f.write("neigh replace %s lladdr %s dev eth0 nud permanent\n"
                                % (o.ip, mac_of(o.index)))
            sh("ip", "-n", c.ns, "-batch", batch)

    def start_all(self):
        """Each copy waits on one FIFO before it execs the program: opening it
        for writing and closing it releases them all at once."""
        fifo = os.path.join(self.tmp, "release")
        os.mkfifo(fifo)
        card = [] if self.alsa else ["--virtual-in=", "--virtual-out=/dev/null"]
        for c in self.copies:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                   "HOME": c.home, "XDG_RUNTIME_DIR": os.path.join(c.home, "run"),
                   "XDG_CONFIG_HOME": os.path.join(c.home, "config")}
            cmd = ["ip", "netns", "exec", c.ns, "sh", "-c", 'read _ < "$0"; exec "$@"', fifo,
                   self.binary, "--terminal", "--appdir", os.path.join(c.home, "app")] + card
            c.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, env=env)
            os.set_blocking(c.proc.stdout.fileno(), False)
            self.sel.register(c.proc.stdout, selectors.EVENT_READ, c)
        time.sleep(1.0)  # every shell is waiting in its open of the FIFO
        with open(fifo, "w"):
            pass
        return time.monotonic()

    def pump(self, seconds, until=None):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0 or (until and until()):
                return
            for key, _ in self.sel.select(min(left, 0.5)):
                try:
                    data = os.read(key.fileobj.fileno(), 65536)
                except BlockingIOError:
                    continue
                if data:
                    key.data.feed(data, time.monotonic(), self.n - 1)
                else:
                    self.sel.unregister(key.fileobj)

    def broadcasts(self):
        """Frames the bridge handed to its own port: every broadcast once."""
        out = sh("ip", "-n", self.tag + "-sw", "-s", "link", "show", "br0", check=False)
        lines = out.splitlines()
        for i, line in enumerate(lines):
            if line.strip().startswith("RX:") and i + 1 < len(lines):
                return int(lines[i + 1].split()[1])
        return 0

    def drops(self):
        total = 0
        for c in self.copies:
            out = sh("ip", "netns", "exec", c.ns, "cat", "/proc/net/snmp", check=False)
            lines = [l.split() for l in out.splitlines() if l.startswith("Udp:")]
            if len(lines) >= 2:
                total += int(dict(zip(lines[0][1:], lines[1][1:])).get("RcvbufErrors", 0))
        return total

    def close(self):
        for c in self.copies:
            if c.proc and c.proc.poll() is None:
                c.proc.kill()
        for c in self.copies:
            if c.proc:
                try:
                    c.proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
        for ns in reversed(self.namespaces):
            subprocess.run(["ip", "netns", "del", ns], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        shutil.rmtree(self.tmp, ignore_errors=True)


def phase(lan, name, t0, cpu0, drops0, frames0, watch_s):
    everyone = lambda: all(c.whole_at is not None for c in lan.copies)
    lan.pump(watch_s, everyone)
    whole = [c.whole_at - t0 for c in lan.copies if c.whole_at is not None]
    lan.pump(max(0.0, t0 + PURGE_S + SETTLE_S - time.monotonic()))
    short = [lan.n - 1 - len(c.rows) for c in lan.copies if len(c.rows) < lan.n - 1]
    cpu = [(c.cpu_ns() - cpu0[c.index]) / 1e6 for c in lan.copies]
    print("%-10s whole_s=%s lists_short=%d rows_lost=%d drops=%d broadcasts=%d cpu_ms_mean=%.1f "
          "cpu_ms_max=%.1f" % (name, "%.2f" % max(whole) if len(whole) == lan.n else
                                "never(%d/%d)" % (len(whole), lan.n), len(short), sum(short),
                                lan.drops() - drops0, lan.broadcasts() - frames0,
                                sum(cpu) / len(cpu), max(cpu)), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=50)
    ap.add_argument("--binary", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bin", "Quorvane"))
    ap.add_argument("--alsa", action="store_true")
    ap.add_argument("--arp", action="store_true",
                    help="leave the hardware addresses to ARP at run time")
    args = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("scale_run.py needs root for the network namespaces")
    lan = Lan(args.n, os.path.abspath(args.binary), args.alsa, args.arp)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        lan.build()
        print("copies=%d neighbours=%s" % (args.n, "arp" if args.arp else "known"), flush=True)
        cpu0 = {c.index: 0 for c in lan.copies}
        frames0 = lan.broadcasts()
        t0 = lan.start_all()
        phase(lan, "start", t0, cpu0, 0, frames0, 60)
        # The automatic refresh comes 1800 ticks after each copy's start.
        cpu0 = {c.index: c.cpu_ns() for c in lan.copies}
        drops0 = lan.drops()
        frames0 = lan.broadcasts()
        lan.pump(t0 + REFRESH_S - 2 - time.monotonic())
        for c in lan.copies:
            c.whole_at, c.armed = None, False
        lan.pump(30, lambda: all(c.cleared_at and c.cleared_at > t0 + 100 for c in lan.copies))
        first_clear = min(c.cleared_at for c in lan.copies if c.cleared_at)
        phase(lan, "auto", first_clear, cpu0, drops0, frames0, 30)
        # Everyone presses refresh at once.
        cpu0 = {c.index: c.cpu_ns() for c in lan.copies}
        drops0 = lan.drops()
        frames0 = lan.broadcasts()
        for c in lan.copies:
            c.whole_at, c.armed = None, False
        t1 = time.monotonic()
        for c in lan.copies:
            c.proc.stdin.write(b":refresh\n")
            c.proc.stdin.flush()
        phase(lan, "all", t1, cpu0, drops0, frames0, 30)
    finally:
        lan.close()


if __name__ == "__main__":
    main()
