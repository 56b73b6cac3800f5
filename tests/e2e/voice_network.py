"""Faults on the link between voice peers: nftables drops a share of the
voice datagrams a peer receives, and a vde switch with wirefilter between a
peer's cable and the bridge delays both directions with jitter (the kernel
has no netem)."""
import os
import subprocess
import sys
import tempfile
import time

from voice_peers import qv_e2e, ns_run


def missing_tools():
    return [t for t in ("nft", "vde_switch", "wirefilter") if qv_e2e.shutil.which(t) is None]


def drop_voice(peer, percent, port=2001, only_network=False):
    """peer loses `percent` % of the voice datagrams that reach it (with
    only_network, of those from its cable, not from its own loopback); the
    control port keeps every command, so the call itself is set up."""
    ns_run(peer, "nft", "add table inet qvloss")
    ns_run(peer, "nft", "add chain inet qvloss in { type filter hook input priority 0; }")
    rule = "udp dport %d %sdrop" % (
        port, "" if percent >= 100 else "numgen random mod 100 < %d " % percent)
    if only_network:
        rule = 'iifname "eth0" ' + rule
    ns_run(peer, "nft", "add rule inet qvloss in " + rule)


class Delay:
    """Delays both directions of peer's link by ms +- jitter: the peer's
    cable moves to a bridge of its own with tap A; a hub vde switch on A
    and wirefilter carry the frames to tap B on the common bridge."""

    def __init__(self, lan, peer, ms, jitter):
        self.lan, self.peer = lan, peer
        self.dir = tempfile.mkdtemp(prefix="qvdelay-", dir=lan.tmp)
        self.pids = []
        self.session = None
        try:
            self._build(ms, jitter)
        except BaseException:
            self.close()  # what has started so far
            raise

    def _build(self, ms, jitter):
        sw, i = self.lan.switch, self.peer.index
        a, b, br, port = "tda%d" % i, "tdb%d" % i, "brd%d" % i, "port%d" % i
        run = qv_e2e.run
        run("ip", "-n", sw, "link", "add", br, "type", "bridge")
        run("ip", "-n", sw, "link", "set", br, "up")
        for t in (a, b):
            run("ip", "-n", sw, "tuntap", "add", "dev", t, "mode", "tap")
        run("ip", "-n", sw, "link", "set", port, "nomaster")
        run("ip", "-n", sw, "link", "set", port, "master", br, "up")
        run("ip", "-n", sw, "link", "set", a, "master", br, "up")
        run("ip", "-n", sw, "link", "set", b, "master", "br0", "up")
        sock = os.path.join(self.dir, "switch")
        pidfile = os.path.join(self.dir, "switch.pid")
        self._spawn(["ip", "netns", "exec", sw, "vde_switch", "--daemon", "--hub", "--tap", a,
                     "--sock", sock, "--pidfile", pidfile], "switch.log")
        self._wait_for(pidfile)
        self.pids.append(int(open(pidfile).read().split()[0]))
        shpid = os.path.join(self.dir, "filter.pid")
        script = "echo $$ > %s; sleep infinity | wirefilter -v %s:tap://%s -d %d+%d" % (
            shpid, sock, b, ms, jitter)
        self._spawn(["ip", "netns", "exec", sw, "setsid", "-f", "sh", "-c", script], "filter.log")
        self._wait_for(shpid)
        self.session = int(open(shpid).read().split()[0])

    def wait_through(self, other):
        """Waits until a datagram from `other` gets through the delayed link
        (the filter attaches to the switch a moment after it starts, and
        later on a busy machine)."""
        code = ("import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
                "s.bind(('', 2999)); s.settimeout(30); s.recvfrom(16)")
        listener = subprocess.Popen(["ip", "netns", "exec", self.peer.ns, sys.executable, "-c",
                                     code], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        send = ("import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
                "s.sendto(b'probe', (sys.argv[1], 2999))")
        try:
            deadline = time.monotonic() + 30
            while listener.poll() is None:
                if time.monotonic() > deadline:
                    raise AssertionError("nothing gets through the delayed link")
                ns_run(other, sys.executable, "-c", send, self.peer.ip)
                time.sleep(0.2)
        finally:
            if listener.poll() is None:
                listener.kill()
            listener.wait()
        if listener.returncode != 0:
            raise AssertionError("nothing got through the delayed link")

    def _spawn(self, cmd, log):
        with open(os.path.join(self.dir, log), "wb") as out:
            subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                           check=True)

    @staticmethod
    def _wait_for(path):
        deadline = time.monotonic() + 20
        while not (os.path.exists(path) and open(path).read().strip()):
            if time.monotonic() > deadline:
                raise AssertionError("%s did not appear" % path)
            time.sleep(0.05)

    def _session_members(self):
        out = []
        for d in os.listdir("/proc"):
            if d.isdigit():
                try:
                    fields = open("/proc/%s/stat" % d).read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[3]) == self.session:  # the session id
                    out.append(int(d))
        return out

    def close(self):
        """Ends the switch and the filter's session, each by its pid."""
        members = self._session_members() if self.session else []
        for pid in self.pids + members:
            try:
                os.kill(pid, 15)
            except OSError:
                pass
