"""Notifications through a real daemon (dunst) on a private session bus: a
terminal peer calls a windowed copy whose window is minimised; the call's
notification names the caller and the quality, and its Answer action,
chosen in dunst's own menu, answers the call; Decline refuses the next one. A message and chat lines while
the user is in neither window give notifications too; repeated chat lines
update one, and name a sender that renamed itself by its new name; clicking
the chat notification opens the message window in the chat view. Files
offered by a copy of ours give a notification whose Accept takes them and
whose Decline refuses them, and one more says when they have arrived."""
import os
import re
import shutil
import subprocess
import time

import qv_e2e
from gui_test import Xvfb
from qv_e2e import Lan

DEADLINE = 90


def wait_for(what, condition):
    return qv_e2e.wait_for(what, condition, DEADLINE)


class Desk:
    """The windowed peer's desktop in its namespace: openbox, a session bus
    on a socket file and dunst, which logs every notification through a
    script and answers its context menu with a script in place of dmenu."""

    def __init__(self, peer, display):
        self.peer = peer
        self.dir = os.path.join(peer.home, "desk")
        os.makedirs(self.dir)
        self.log = os.path.join(self.dir, "notices.txt")
        self.menu = os.path.join(self.dir, "menu.txt")
        self.choice = os.path.join(self.dir, "choice")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(peer.home, "home"),
            "XDG_RUNTIME_DIR": os.path.join(peer.home, "run"),
            "XDG_CONFIG_HOME": os.path.join(peer.home, "config"),
            "LANG": "C.UTF-8",
            "DISPLAY": display,
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.dir, "bus"),
        }
        self.procs = []

    def script(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + text)
        os.chmod(path, 0o755)
        return path

    def spawn(self, argv, log):
        out = open(os.path.join(self.dir, log), "ab")
        proc = subprocess.Popen(["ip", "netns", "exec", self.peer.ns] + argv, env=self.env,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self.procs.append(proc)
        return proc

    def run(self, argv):
        return subprocess.run(["ip", "netns", "exec", self.peer.ns] + argv, env=self.env,
                              capture_output=True, text=True, timeout=60)

    def __enter__(self):
        # One line per notification; the lines of a body are joined by "|".
        logger = self.script("log.sh", 'body=$(printf %%s "$DUNST_BODY" | tr "\\n" "|")\n'
                             'printf "%%s\\t%%s\\t%%s\\t%%s\\n" "$DUNST_ID" '
                             '"$DUNST_SUMMARY" "$body" "$DUNST_URGENCY" >> %s\n' % self.log)
        # dunst's menu lists the actions on stdin; the user's pick comes back.
        picker = self.script("pick.sh", 'tee -a %s | grep -i -m1 -- "$(cat %s)"\n'
                             % (self.menu, self.choice))
        rc = os.path.join(self.dir, "dunstrc")
        with open(rc, "w") as f:
            f.write("[global]\n    dmenu = %s\n[log]\n    appname = \"*\"\n    script = %s\n"
                    % (picker, logger))
        self.spawn(["dbus-daemon", "--session", "--nofork",
                    "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]], "dbus.log")
        wait_for("the session bus", lambda: os.path.exists(os.path.join(self.dir, "bus")))
        self.spawn(["openbox", "--sm-disable"], "openbox.log")
        self.spawn(["dunst", "-config", rc], "dunst.log")
        wait_for("dunst on the bus", lambda: self.run(["dunstctl", "is-paused"]).returncode == 0)
        return self

    def __exit__(self, *exc):
        if exc[0] is not None:
            for name in ("dunst.log", "quorvane.log", "notices.txt"):
                try:
                    with open(os.path.join(self.dir, name), errors="replace") as f:
                        print("--- %s\n%s" % (name, f.read()[-3000:]))
                except OSError:
                    pass
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
        return False

    def notices(self):
        try:
            with open(self.log, errors="replace") as f:
                return [line.rstrip("\n").split("\t") for line in f if line.strip()]
        except OSError:
            return []

    def notice(self, summary_pattern):
        """Waits for a notification whose summary matches; returns its fields."""
        rx = re.compile(summary_pattern)
        return wait_for("a notification " + summary_pattern,
                        lambda: next((n for n in self.notices() if rx.search(n[1])), None))

    def notice_with_body(self, body_pattern):
        rx = re.compile(body_pattern)
        return wait_for("a notification saying " + body_pattern,
                        lambda: next((n for n in self.notices() if rx.search(n[2])), None))

    def choose(self, action):
        """The user picks an action in dunst's context menu."""
        with open(self.choice, "w") as f:
            f.write(action)
        result = self.run(["dunstctl", "context"])
        assert result.returncode == 0, result.stderr

    def window(self, cls):
        tree = self.run(["xwininfo", "-root", "-tree"]).stdout
        m = re.search(r'(0x[0-9a-f]+) .*\("Quorvane" "%s"\)' % cls, tree)
        return m.group(1) if m else None

    def state(self, cls):
        """Normal, Iconic or Withdrawn, as openbox keeps the window."""
        w = self.window(cls)
        if not w:
            return "Withdrawn"
        m = re.search(r"window state: (\w+)", self.run(["xprop", "-id", w, "WM_STATE"]).stdout)
        return m.group(1) if m else "Withdrawn"

    def save_shot(self, name):
        """With QV_SHOTS_DIR set: a picture of the notifications in the
        screen's top right corner, where dunst shows them."""
        out = os.environ.get("QV_SHOTS_DIR")
        if not out:
            return
        grab = os.path.join(os.environ.get("QV_TEST_APPDIR", "build/bin"), "..", "tests",
                            "qv_screen_grab")
        time.sleep(1)  # dunst draws a moment after it logs
        self.run([grab, os.path.join(out, name), "624", "0", "400", "240"])

    def active_window(self):
        m = re.search(r"# (0x[0-9a-f]+)",
                      self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout)
        return m.group(1) if m and m.group(1) != "0x0" else None


def start_window_copy(peer, desk):
    # No automatic answer: only the notification's action may answer.
    with open(os.path.join(peer.appdir, "Quorvane.conf"), "wb") as f:
        f.write(b"[Autoresponder]\r\nAutoPhoneUp=0\r\n\r\n[Network]\r\nNickType=2\r\n"
                b"Nickname=" + peer.nick.encode("cp1251") + b"\r\n\r\n")
    env = dict(desk.env)
    peer.proc = subprocess.Popen(
        ["ip", "netns", "exec", peer.ns, peer.lan.binary, "--appdir", peer.appdir,
         "--virtual-in=", "--virtual-out=" + os.path.join(peer.home, "out.wav"), "/minimize"],
        stdin=subprocess.DEVNULL, stdout=open(os.path.join(desk.dir, "quorvane.log"), "ab"),
        stderr=subprocess.STDOUT, env=env)


def notifications_through_dunst():
    missing = [t for t in ("Xvfb", "dunst", "dunstctl", "dbus-daemon", "openbox", "xprop",
                           "xwininfo", "xdotool") if not shutil.which(t)]
    if missing:
        print("skipped: missing " + " ".join(missing))
        return
    with Lan("notify") as lan:
        a = lan.peer("alice")
        gwen = lan.peer("gwen", start=False)
        with Xvfb(gwen.ns) as x, Desk(gwen, x.display) as desk:
            start_window_copy(gwen, desk)
            a.expect(r"^ROW\+ %s icon=0 checked=0 gwen$" % gwen.ip, timeout=60)
            a.expect(r"^QUORVANE %s gwen$" % re.escape(gwen.ip))  # files go to it
            wait_for("the minimised window", lambda: desk.state("TQuorvaneMainForm") == "Iconic")
            call_story(a, gwen, desk)
            files_story(a, gwen, desk)
            message_and_chat_story(a, gwen, desk)
            gwen.proc.terminate()
            assert gwen.proc.wait(timeout=60) == 0


def call_story(a, g, desk):
    a.send(":talk gwen")
    a.expect(r"^STATUS Call gwen ")
    n = desk.notice(r"^Incoming call: alice$")
    assert re.match(r"^Call alice \(%s\) " % re.escape(a.ip), n[2]), n
    assert n[3] == "CRITICAL", n
    desk.save_shot("notification-call.png")
    # The minimised window asks to be noticed as well.
    main = desk.window("TQuorvaneMainForm")
    wait_for("the urgency hint", lambda: "_NET_WM_STATE_DEMANDS_ATTENTION" in desk.run(
        ["xprop", "-id", main, "_NET_WM_STATE"]).stdout)
    desk.choose("answer")
    a.expect(r"^STATUS Talk with gwen \(%s\) " % re.escape(g.ip))
    with open(desk.menu) as f:
        menu = f.read()
    assert "#Answer" in menu and "#Decline" in menu, menu
    a.send(":talk")  # hang up
    a.expect(r"^TRAY modify icon=8 ")

    # A second call, declined from the notification: the caller hears "Busy".
    calls = len([n for n in desk.notices() if n[1] == "Incoming call: alice"])
    a.send(":talk gwen")
    a.expect(r"^STATUS Call gwen ")
    wait_for("the second call's notification", lambda: len(
        [n for n in desk.notices() if n[1] == "Incoming call: alice"]) > calls)
    desk.choose("decline")
    a.expect(r"^STATUS Busy$")
    a.send(":talk")  # the caller gives up
    a.expect(r"^TRAY modify icon=8 ")


def files_story(a, g, desk):
    name = "Привет, мир.txt"
    src = os.path.join(a.home, "home", name)
    with open(src, "wb") as f:
        f.write(b"hello, gwen\n")
    offers = lambda: [n for n in desk.notices() if n[1] == "Files from alice"]
    a.send(':sendfile gwen "%s"' % src)
    n = desk.notice(r"^Files from alice$")
    assert n[2] == "12 B: " + name, n
    assert n[3] == "CRITICAL", n
    desk.save_shot("notification-files.png")
    desk.choose("accept")
    a.expect(r"^TRANSFER \d+ out done gwen ", timeout=60)
    with open(desk.menu) as f:
        menu = f.read()
    assert "#Accept" in menu and "#Decline" in menu, menu
    got = os.path.join(g.home, "home", "Downloads", "Quorvane", name)
    with open(got, "rb") as f:
        assert f.read() == b"hello, gwen\n"
    done = desk.notice(r"^Files received from alice$")
    assert done[2] == "12 B: " + name, done

    # Offered again and declined from its notification: nothing more is
    # written. The first offer's notice went with its answer, so the menu's
    # only Decline is this one's.
    a.send(':sendfile gwen "%s"' % src)
    wait_for("the second offer's notification", lambda: len(offers()) > 1)
    desk.choose("decline")
    a.expect(r"^TRANSFER \d+ out declined gwen ")
    assert sorted(os.listdir(os.path.dirname(got))) == [name]


def message_and_chat_story(a, g, desk):
    a.send(":check %s" % g.ip)
    a.expect(r"^ROW~ %s icon=\d+ checked=1 gwen$" % g.ip)
    a.send(":send see you at noon")
    n = desk.notice(r"^Message from alice$")
    assert n[2] == "see you at noon", n
    # The user dismisses the message's notice, so that the click below
    # lands on the chat's.
    assert desk.run(["dunstctl", "close-all"]).returncode == 0
    # The message brought the message window up; the user puts it away.
    wait_for("the message window", lambda: desk.state("TQVMessageForm") == "Normal")
    desk.run(["xdotool", "windowminimize", "--sync", desk.window("TQVMessageForm")])
    wait_for("no active window", lambda: desk.active_window() not in (
        desk.window("TQVMessageForm"), desk.window("TQuorvaneMainForm")))
    # The window copy sees the minimised window a moment after the window
    # manager does: a line now and then until one is notified.
    end = time.monotonic() + DEADLINE
    while not any(n[1].startswith("Chat") for n in desk.notices()):
        assert time.monotonic() < end, "no chat notification"
        a.send("anyone there?")
        time.sleep(2)
    first = next(n for n in desk.notices() if n[1].startswith("Chat"))
    a.send("first line")
    a.send("second line")
    latest = desk.notice_with_body(r"alice: first line\|alice: second line$")
    desk.save_shot("notification-chat.png")
    assert latest[0] == first[0], "chat lines piled up: %r %r" % (first, latest)
    assert re.match(r"^Chat \(\d+\)$", latest[1]), latest
    # Alice takes another name: the notice names her as she is called now.
    a.send(":nick alicia")
    renamed = desk.notice_with_body(r"alicia: first line\|alicia: second line$")
    assert renamed[0] == first[0], renamed
    # A click on the chat notification opens the message window in the chat view.
    assert desk.run(["dunstctl", "action", "0"]).returncode == 0
    wait_for("the message window opened by the click",
             lambda: desk.state("TQVMessageForm") == "Normal")
    wait_for("the chat view", lambda: '"QVChat"' in desk.run(
        ["xprop", "-id", desk.window("TQVMessageForm"), "WM_NAME"]).stdout)


if __name__ == "__main__":
    qv_e2e.main([notifications_through_dunst])
