"""A call and a conference between whole programs built with
ThreadSanitizer (the tsan label of a -DQV_SANITIZE_THREAD=ON build): the
audio threads, the receive thread and the GUI thread may meet only where
the threading rules let them, and any other meeting is a report file."""
import glob
import os
import re
import sys
import tempfile
import time

REPORTS = tempfile.mkdtemp(prefix="qvtsan-")
# Every program of the run writes its reports there; none may.
os.environ["TSAN_OPTIONS"] = "log_path=%s/race halt_on_error=0 history_size=4" % REPORTS

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import *  # noqa: E402,F401,F403
from voice_peers import qv_e2e, va  # noqa: E402


def assert_no_reports(what):
    found = sorted(glob.glob(os.path.join(REPORTS, "race*")))
    text = "".join(open(f, errors="replace").read() for f in found)
    for f in found:
        os.remove(f)
    summary = "\n".join(l for l in text.splitlines() if l.startswith("SUMMARY"))
    assert not found, "%s: ThreadSanitizer reports\n%s\n\n%s" % (what, summary, text[:12000])


def test_call_under_tsan():
    sig = va.voices(2)
    with VoiceLan("tsan-call") as lan:
        a = lan.voice_peer("alice", sig[0])
        b = lan.voice_peer("bob", sig[1])
        know_each_other([a, b])
        call(a, b)
        time.sleep(4)  # voice both ways; nothing is timed
        hang_up(a, b)
        # A second call, hung up by the callee this time.
        a.send(":talk bob")
        b.expect(r"^STATUS Call alice ")
        b.send(":talk")
        a.expect(r"^STATUS Talk with bob ")
        time.sleep(2)
        hang_up(b, a)
    assert_no_reports("call")


def test_conference_under_tsan():
    sig = va.noises(3)
    with VoiceLan("tsan-conf") as lan:
        o, m1, m2 = (lan.voice_peer(n, s) for n, s in zip(["owner", "m1", "m2"], sig))
        know_each_other([o, m1, m2])
        o.send(":conference")
        o.expect(r"^TRAY modify icon=3 ")
        for m in (m1, m2):
            m.expect(r"^ROW~ %s icon=3 " % re.escape(o.ip))
            m.send(":conference")
            o.expect(r"^ROW~ %s icon=4 " % re.escape(m.ip))
        time.sleep(4)  # everybody speaks
        m1.send(":conference")  # a member leaves, its slot stream ends
        o.expect(r"^ROW~ %s icon=0 " % re.escape(m1.ip))
        time.sleep(1)
        o.send(":conference")
        for p in (o, m2):
            p.expect(r"^TRAY modify icon=8 ")
    assert_no_reports("conference")


if __name__ == "__main__":
    qv_e2e.main([test_call_under_tsan, test_conference_under_tsan])
