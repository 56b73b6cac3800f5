"""Peers killed without "Exit" in the middle of a call, a broadcast and a
conference: the next refresh tears the link down, and the survivors can
still leave cleanly (no stream is left waiting for a datagram)."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import *  # noqa: E402,F401,F403
from voice_peers import qv_e2e, va  # noqa: E402


def refresh_until_gone(p, gone, *also):
    """Refreshes; the dead peer never answers and goes with the purge 5 s
    later, together with whatever `also` expects."""
    p.send(":refresh")
    p.expect(r"^ROWS cleared")
    p.expect_all([r"^REFRESH enabled"] + list(also), timeout=60)
    rows, _ = p.users()
    assert gone.ip not in rows, rows


def test_killed_during_a_call():
    sig = va.voices(2)
    with VoiceLan("kcall") as lan:
        a = lan.voice_peer("alice", sig[0])
        b = lan.voice_peer("bob", sig[1])
        know_each_other([a, b])
        call(a, b)
        kill(b)
        refresh_until_gone(a, b, IDLE, r"^TRAY modify icon=8 ")
        leaves_cleanly(a)


def test_killed_during_a_broadcast():
    sig = va.voices(3)
    with VoiceLan("kradio") as lan:
        s = lan.voice_peer("speaker", sig[0])
        l1 = lan.voice_peer("listener", sig[1])
        l2 = lan.voice_peer("quiet", sig[2])
        know_each_other([s, l1, l2])
        l1.send(":radio listener")
        l1.expect(r"^TRAY modify icon=5 ")
        s.send(":radio speaker")
        for p in (l1, l2):
            p.expect(r"^ROW~ %s icon=1 " % re.escape(s.ip))
        kill(s)
        for p in (l1, l2):
            refresh_until_gone(p, s)
        # The speaker is forgotten: another may speak; the listener keeps
        # its stream until it ends the role itself, and then leaves.
        l2.send(":radio speaker")
        l2.expect(r"^TRAY modify icon=1 ")
        l1.send(":radio")
        l1.expect(IDLE)
        leaves_cleanly(l1)
        leaves_cleanly(l2)


def test_killed_during_a_conference():
    sig = va.noises(4)
    with VoiceLan("kconf") as lan:
        o = lan.voice_peer("owner", sig[0])
        m1 = lan.voice_peer("m1", sig[1])
        m2 = lan.voice_peer("m2", sig[2])
        m3 = lan.voice_peer("m3", sig[3])
        know_each_other([o, m1, m2, m3])
        o.send(":conference")
        for m in (m1, m2, m3):
            m.expect(r"^ROW~ %s icon=3 " % re.escape(o.ip))
            m.send(":conference")
            o.expect(r"^ROW~ %s icon=4 " % re.escape(m.ip))
        # A member gone: the owner frees its slot and carries on.
        kill(m3)
        refresh_until_gone(o, m3)
        # The owner gone: the members are back to idle.
        kill(o)
        for m in (m1, m2):
            refresh_until_gone(m, o, IDLE, r"^TRAY modify icon=8 ")
            leaves_cleanly(m)


if __name__ == "__main__":
    qv_e2e.main([test_killed_during_a_call, test_killed_during_a_broadcast,
                 test_killed_during_a_conference])
