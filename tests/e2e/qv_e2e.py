"""Harness for end-to-end runs: several copies of the program, each in its
own network namespace on one bridge, driven through the terminal front end.

    with Lan("presence") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        a.expect(r"ROW\\+ %s .* bob$" % b.ip)
        a.send(":absent")

Every namespace and process is removed when the block ends, also on failure
or on SIGINT/SIGTERM of the harness. Needs root (ip netns); callers skip
with exit code 77 otherwise (see require_root).
"""
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
DEFAULT_TIMEOUT = 30.0


def require_root():
    if os.geteuid() != 0:
        print("SKIP: end-to-end tests need root for network namespaces")
        sys.exit(SKIP)
    if shutil.which("ip") is None:
        print("SKIP: the ip tool (iproute2) is missing")
        sys.exit(SKIP)


def _die_with_parent():
    # A harness killed outright (a ctest timeout) must not leave peers
    # running: they get SIGTERM, which they answer with Exit.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def sweep_stale_namespaces():
    """Removes namespaces of earlier harness runs whose process is gone."""
    out = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"^(qvcomm-(\d+)-\S+)", line)
        if m and int(m.group(2)) != os.getpid() and not _alive(int(m.group(2))):
            subprocess.run(["ip", "netns", "del", m.group(1)], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)


def wait_for(what, condition, deadline=DEFAULT_TIMEOUT):
    """Polls condition until it gives something true, which it returns;
    fails naming `what` once the deadline has passed."""
    end = time.monotonic() + deadline
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Peer:
    def __init__(self, lan, index, nick, ns, ip):
        self.lan = lan
        self.index = index
        self.nick = nick
        self.ns = ns
        self.ip = ip
        self.home = os.path.join(lan.tmp, "peer%d" % index)
        self.appdir = os.path.join(self.home, "app")
        self.proc = None
        self.lines = []
        self.cursor = 0
        self.cond = threading.Condition()
        for sub in ("app", "app/Logs", "run", "config", "home"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "run"), 0o700)

    def write_settings(self, nick):
        with open(os.path.join(self.appdir, "Quorvane.conf"), "wb") as f:
            f.write(b"[Network]\r\nNickType=2\r\nNickname=" + nick.encode("cp1251") + b"\r\n\r\n")

    def start(self, extra_args=(), stdin=subprocess.PIPE, env_extra=None, terminal=True):
        """Starts the program with its own folders; stdin stays a pipe unless
        another is given (subprocess.DEVNULL: input ends at once)."""
        self.write_settings(self.nick)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(self.home, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "LANG": "C.UTF-8",
        }
        # A sanitizer build's reports go where the run says.
        env.update({k: v for k, v in os.environ.items() if k == "TSAN_OPTIONS"})
        env.update(env_extra or {})
        cmd = ["ip", "netns", "exec", self.ns, self.lan.binary] + (
            ["--terminal"] if terminal else []) + ["--appdir", self.appdir] + list(extra_args)
        self.proc = subprocess.Popen(cmd, stdin=stdin, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=env,
                                     preexec_fn=_die_with_parent)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.expect(r"^READY ")
        return self

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if self.lan.verbose:
                print("[%s] %s" % (self.nick, line), flush=True)
            with self.cond:
                self.lines.append(line)
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)  # end of output
            self.cond.notify_all()

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode("utf-8"))
        self.proc.stdin.flush()

    def expect(self, pattern, timeout=DEFAULT_TIMEOUT):
        """Waits for a line after the cursor matching pattern; moves past it."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                while self.cursor < len(self.lines):
                    line = self.lines[self.cursor]
                    self.cursor += 1
                    if line is None:
                        raise AssertionError("%s ended while waiting for %r" % (self.nick, pattern))
                    m = rx.search(line)
                    if m:
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("%s: no line matching %r within %gs; last lines:\n%s" % (
                        self.nick, pattern, timeout, "\n".join(str(l) for l in self.lines[-15:])))
                self.cond.wait(left)

    def expect_all(self, patterns, timeout=DEFAULT_TIMEOUT):
        """Waits until every pattern has matched a line after the cursor, in
        any order; the cursor then moves past the last of them."""
        rxs = [re.compile(p) for p in patterns]
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                found = {}
                for i in range(self.cursor, len(self.lines)):
                    line = self.lines[i]
                    if line is None:
                        raise AssertionError("%s ended while waiting for %r" % (self.nick, patterns))
                    for k, rx in enumerate(rxs):
                        if k not in found and rx.search(line):
                            found[k] = i
                            break
                if len(found) == len(rxs):
                    self.cursor = max(found.values()) + 1
                    return
                left = deadline - time.monotonic()
                if left <= 0:
                    missing = [patterns[k] for k in range(len(rxs)) if k not in found]
                    raise AssertionError("%s: nothing matched %r within %gs; last lines:\n%s" % (
                        self.nick, missing, timeout,
                        "\n".join(str(l) for l in self.lines[-15:])))
                self.cond.wait(left)

    def users(self):
        """The rows of :users as {address: caption} plus the registry size."""
        self.send(":users")
        rows = {}
        mark = self.cursor
        m = self.expect(r"^USERS (\d+) known=(\d+)$")
        with self.cond:
            for line in self.lines[mark:self.cursor]:
                u = re.match(r"^USER (\S+) icon=(-?\d+) checked=\d state=-?\d+ (.*)$", line or "")
                if u:
                    if u.group(1) in rows:
                        raise AssertionError("%s lists %s twice" % (self.nick, u.group(1)))
                    rows[u.group(1)] = (u.group(3), int(u.group(2)))
        assert len(rows) == int(m.group(1)), (rows, m.group(0))
        return rows, int(m.group(2))

    def restart(self, extra_args=()):
        """Kills the copy outright (no Exit said) and starts it again in the
        same folders; output starts afresh."""
        self.stop()
        self.reader.join(timeout=DEFAULT_TIMEOUT)  # its end-of-output mark must not outlive it
        with self.cond:
            self.lines = []
            self.cursor = 0
        return self.start(extra_args)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        return self.proc.wait(timeout=timeout)

    def signal(self, sig):
        # ip netns exec replaces itself with the program, so the pid is its own.
        self.proc.send_signal(sig)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass


class Lan:
    """One bridge in a namespace of its own, one namespace per peer."""

    def __init__(self, tag, binary=None, verbose=None):
        self.tag = "qvcomm-%d-%s" % (os.getpid(), tag)
        self.binary = binary or os.environ.get("QV_BINARY") or os.path.join(
            os.environ.get("QV_TEST_APPDIR", "build/bin"), "Quorvane")
        self.verbose = bool(os.environ.get("QV_E2E_VERBOSE")) if verbose is None else verbose
        self.namespaces = []
        self.peers = []
        self.tmp = None
        self.switch = None

    def __enter__(self):
        self._old = {s: signal.signal(s, self._on_signal) for s in (signal.SIGINT, signal.SIGTERM)}
        try:
            sweep_stale_namespaces()
            self.tmp = tempfile.mkdtemp(prefix=self.tag + "-")
            self.switch = self._netns("sw")
            run("ip", "-n", self.switch, "link", "add", "br0", "type", "bridge")
            run("ip", "-n", self.switch, "link", "set", "br0", "up")
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _on_signal(self, signum, frame):
        self.close()
        sys.exit(128 + signum)

    def _netns(self, suffix):
        name = "%s-%s" % (self.tag, suffix)
        run("ip", "netns", "add", name)
        self.namespaces.append(name)
        run("ip", "-n", name, "link", "set", "lo", "up")
        return name

    def peer(self, nick, start=True, extra_args=(), stdin=subprocess.PIPE):
        index = len(self.peers) + 1
        ns = self._netns("p%d" % index)
        ip = "10.99.0.%d" % index
        port = "port%d" % index
        run("ip", "-n", ns, "link", "add", "eth0", "type", "veth", "peer", "name", port,
            "netns", self.switch)
        run("ip", "-n", self.switch, "link", "set", port, "master", "br0", "up")
        run("ip", "-n", ns, "addr", "add", ip + "/24", "dev", "eth0")
        run("ip", "-n", ns, "link", "set", "eth0", "up")
        p = Peer(self, index, nick, ns, ip)
        self.peers.append(p)
        if start:
            p.start(extra_args, stdin)
        return p

    def close(self):
        for p in self.peers:
            p.stop()
        for ns in reversed(self.namespaces):
            subprocess.run(["ip", "netns", "del", ns], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        self.namespaces = []
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None
        for s, h in getattr(self, "_old", {}).items():
            signal.signal(s, h)
        self._old = {}


def main(cases):
    """Runs the named case functions (each takes no argument) in order and
    prints a closing 'N passed, N failed' line."""
    require_root()
    passed = failed = 0
    for case in cases:
        name = case.__name__
        try:
            case()
            passed += 1
            print("PASS %s" % name, flush=True)
        except Exception as e:  # report and go on with the next case
            failed += 1
            print("FAIL %s: %s" % (name, e), flush=True)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)
