"""Three peers find each other, see absence, a rename, an Exit, a SIGTERM
and the purge of a peer that was killed without a word."""
import signal
import subprocess

import qv_e2e
from qv_e2e import Lan

ROW_ADD = r"^ROW\+ %s icon=0 checked=0 %s$"


def discovery_presence_and_rename():
    with Lan("pres") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        c = lan.peer("carol")
        peers = [a, b, c]
        for p in peers:
            p.expect_all([ROW_ADD % (q.ip, q.nick) for q in peers if q is not p])
        for p in peers:
            rows, known = p.users()
            assert known == 2, (p.nick, known)
            assert sorted(rows) == sorted(q.ip for q in peers if q is not p), rows

        a.send(":absent")
        for p in (b, c):
            p.expect(r"^ROW~ %s icon=2 checked=0 alice$" % a.ip)
        a.expect(r"^TRAY modify icon=2 ")
        # The state travels in the discovery datagrams: after a refresh the
        # absent user comes back into the list with the absent picture.
        b.send(":refresh")
        b.expect_all([r"^ROW\+ %s icon=2 checked=0 alice$" % a.ip,
                      ROW_ADD % (c.ip, "carol")])
        a.send(":absent")
        for p in (b, c):
            p.expect(r"^ROW~ %s icon=0 checked=0 alice$" % a.ip)

        b.send(":nick Bob the Builder")
        for p in (a, c):
            p.expect(r"^ROW~ %s icon=0 checked=0 Bob the Builder$" % b.ip)

        c.send(":exit")
        c.expect(r"^EXIT$")
        assert c.wait_exit() == 0
        for p in (a, b):
            p.expect(r"^ROW- %s carol$" % c.ip)
            rows, known = p.users()
            assert c.ip not in rows and known == 1, (p.nick, rows, known)


def sigterm_says_exit_and_input_end_does_not():
    with Lan("term") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob", stdin=subprocess.DEVNULL)  # its input ends at once
        a.expect(ROW_ADD % (b.ip, "bob"))
        a.send(":refresh")  # bob still answers long after his input ended
        a.expect(r"^ROWS cleared$")
        a.expect(ROW_ADD % (b.ip, "bob"))
        b.signal(signal.SIGTERM)
        b.expect(r"^EXIT$")
        assert b.wait_exit() == 0
        a.expect(r"^ROW- %s bob$" % b.ip)


def killed_peer_is_purged_after_a_refresh():
    with Lan("kill") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        c = lan.peer("carol")
        a.expect_all([ROW_ADD % (b.ip, "bob"), ROW_ADD % (c.ip, "carol")])
        b.signal(signal.SIGKILL)
        b.wait_exit()
        rows, known = a.users()
        assert known == 2  # nobody said goodbye: bob is still listed
        a.send(":refresh")
        a.expect(r"^ROWS cleared$")
        a.expect(r"^REFRESH disabled$")
        a.expect(ROW_ADD % (c.ip, "carol"))  # carol answers the refresh
        a.expect(r"^REFRESH enabled$")  # the purge countdown has run out
        rows, known = a.users()
        assert sorted(rows) == [c.ip] and known == 1, (rows, known)


def second_copy_hands_over_to_the_first():
    with Lan("single") as lan:
        a = lan.peer("alice")
        env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": a.home + "/run",
               "XDG_CONFIG_HOME": a.home + "/config", "HOME": a.home + "/home"}
        out = subprocess.run(["ip", "netns", "exec", a.ns, lan.binary, "--terminal", "--appdir",
                              a.appdir], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=30)
        assert out.returncode == 0, out
        assert b"already running" in out.stdout, out.stdout
        a.expect(r"^INFO another copy was started")


def terminal_starts_by_itself_without_a_display():
    with Lan("nodisp") as lan:
        for env in ({}, {"DISPLAY": ":1999"}):  # none, and one nobody serves
            p = lan.peer("solo", start=False)
            p.start(terminal=False, env_extra=env)
            with p.cond:
                first = p.lines[0]
            assert first.startswith("INFO ") and "terminal front end" in first, first
            p.send(":exit")
            assert p.wait_exit() == 0


if __name__ == "__main__":
    qv_e2e.main([discovery_presence_and_rename, sigterm_says_exit_and_input_end_does_not,
                 killed_peer_is_purged_after_a_refresh, second_copy_hands_over_to_the_first,
                 terminal_starts_by_itself_without_a_display])
