"""The window front end on the network: a terminal peer sees a windowed copy
appear, and sees it go when that copy leaves on SIGTERM."""
import os
import shutil
import signal
import subprocess

import qv_e2e
from qv_e2e import Lan


class Xvfb:
    """A private X server in the windowed peer's network namespace; it picks
    a free display number itself. It listens only on the abstract socket,
    which belongs to that namespace, so servers that other runs start at the
    same moment can neither clash with it nor be reached by mistake."""

    def __init__(self, ns):
        self.ns = ns

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["ip", "netns", "exec", self.ns, "Xvfb", "-displayfd", str(write_end),
             "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-nolisten", "unix",
             "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        return False


def start_window_copy(peer, display):
    """Starts the windowed program as the peer; it prints nothing, so the
    caller watches the other peers instead."""
    peer.write_settings(peer.nick)
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.path.join(peer.home, "home"),
        "XDG_RUNTIME_DIR": os.path.join(peer.home, "run"),
        "XDG_CONFIG_HOME": os.path.join(peer.home, "config"),
        "LANG": "C.UTF-8",
        "DISPLAY": display,
    }
    peer.proc = subprocess.Popen(
        ["ip", "netns", "exec", peer.ns, peer.lan.binary, "--appdir", peer.appdir,
         "--virtual-in=", "--virtual-out=" + os.path.join(peer.home, "out.wav")],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        env=env)
    return peer


def window_copy_appears_and_leaves():
    if not shutil.which("Xvfb"):
        print("skipped: no Xvfb")
        return
    with Lan("gui") as lan:
        a = lan.peer("alice")
        gwen = lan.peer("gwen", start=False)
        with Xvfb(gwen.ns) as x:
            g = start_window_copy(gwen, x.display)
            window_copy_story(a, g)


def window_copy_story(a, g):
    """Alice sees the windowed copy g appear, answer a refresh and leave."""
    a.expect(r"^ROW\+ %s icon=0 checked=0 gwen$" % g.ip, timeout=60)
    # The windowed copy answers a refresh like any other.
    a.send(":refresh")
    a.expect(r"^ROW\+ %s icon=0 checked=0 gwen$" % g.ip, timeout=60)
    g.proc.send_signal(signal.SIGTERM)
    a.expect(r"^ROW- %s gwen$" % g.ip, timeout=60)
    assert g.proc.wait(timeout=60) == 0
    assert os.path.exists(os.path.join(g.home, "config", "Quorvane", "Registry.conf")), \
        "the window state was not saved on the way out"


if __name__ == "__main__":
    qv_e2e.main([window_copy_appears_and_leaves])
