"""A small real desktop for window tests: a private Xvfb display with
openbox, a panel (tint2) that can be started and killed, and the program
itself. Everything runs in a private network namespace,
so UDP port 2000 and the display's abstract socket belong to this test alone
(other tests start displays at the same moment)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import qv_e2e  # noqa: E402

DEADLINE = 90  # seconds for any one condition; CI machines are busy


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


def enter_private_network(tools):
    """Re-runs this script in a network namespace of its own (needs root)."""
    missing = [t for t in tools + ["unshare", "Xvfb"] if not shutil.which(t)]
    if missing:
        skip("missing " + " ".join(missing))
    if os.environ.get("QV_DESKTOP_NS") == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
        return
    if os.geteuid() != 0:
        skip("needs root for a private network namespace")
    env = dict(os.environ, QV_DESKTOP_NS="1")
    sys.exit(subprocess.call(["unshare", "-n", sys.executable] + sys.argv, env=env))


def wait_for(what, condition, deadline=DEADLINE):
    return qv_e2e.wait_for(what, condition, deadline)


class Desktop:
    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="qv-desktop-")
        self.procs = {}
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(self.work, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.work, "run"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "LANG": "C.UTF-8",
        }
        for d in ("home", "run", "config", "app"):
            os.makedirs(os.path.join(self.work, d))
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.procs["Xvfb"] = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
             "-nolisten", "tcp", "-nolisten", "unix", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        return self

    def __exit__(self, *exc):
        for name in reversed(list(self.procs)):
            self.stop(name)
        if exc[0] is None:
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print("work folder kept: " + self.work)
        return False

    def start(self, name, argv, log=None):
        out = open(os.path.join(self.work, (log or name) + ".log"), "ab")
        self.procs[name] = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT)
        return self.procs[name]

    def stop(self, name, sig=None):
        proc = self.procs.pop(name, None)
        if proc is None or proc.poll() is not None:
            return
        if sig is None:
            proc.terminate()
        else:
            proc.send_signal(sig)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    def log(self, name):
        try:
            with open(os.path.join(self.work, name + ".log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def run(self, argv, check=True):
        return subprocess.run(argv, env=self.env, check=check, capture_output=True,
                              text=True, timeout=60).stdout

    def start_window_manager(self):
        self.start("openbox", ["openbox", "--sm-disable"])
        wait_for("openbox", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))

    def start_panel(self):
        """tint2 with its own small config: a task bar and a tray."""
        config = os.path.join(self.work, "tint2rc")
        with open(config, "w") as f:
            f.write("panel_items = TS\npanel_position = bottom center horizontal\n"
                    "panel_size = 100% 30\nsystray_icon_size = 22\n"
                    "background_color = #404050 100\n")
        self.start("tint2", ["tint2", "-c", config])

    def start_program(self, *args):
        self.start("Quorvane", [self.binary, "--appdir", os.path.join(self.work, "app"),
                                "--virtual-in=", "--virtual-out=" +
                                os.path.join(self.work, "out.wav")] + list(args))

    # --- what the X server shows -------------------------------------------

    def windows(self):
        """(id, depth, class, x, y, width, height) of every window."""
        found = []
        tree = self.run(["xwininfo", "-root", "-tree"], check=False)
        for line in tree.splitlines():
            m = re.match(r'^(\s+)(0x[0-9a-f]+) .*?\("([^"]*)" "([^"]*)"\)\s+(\d+)x(\d+)'
                         r'[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
            if m:
                found.append((m.group(2), len(m.group(1)) // 3, m.group(4), int(m.group(7)),
                              int(m.group(8)), int(m.group(5)), int(m.group(6))))
        return found

    def viewable(self, window_id):
        info = self.run(["xwininfo", "-id", window_id], check=False)
        return "Map State: IsViewable" in info

    def wm_state(self, window_id):
        """Normal, Iconic or Withdrawn as the window manager keeps it."""
        text = self.run(["xprop", "-id", window_id, "WM_STATE"], check=False)
        m = re.search(r"window state: (\w+)", text)
        return m.group(1) if m else "Withdrawn"

    def window_of_class(self, cls):
        for w in self.windows():
            if w[2] == cls:
                return w
        return None

    def tray_icon(self, cls="Quorvane"):
        """Our icon when a tray holds it: a window of our class inside the
        panel (not a top-level window), shown."""
        for w in self.windows():
            if w[2] == cls and w[1] >= 2 and self.viewable(w[0]):
                return w
        return None

    def main_window_place(self):
        """shown, minimised or hidden, as the window manager has it."""
        w = self.window_of_class("TQuorvaneMainForm")
        if not w:
            return None
        state = self.wm_state(w[0])
        if state == "Normal" and self.viewable(w[0]):
            return "shown"
        return {"Iconic": "minimised"}.get(state, "hidden")
