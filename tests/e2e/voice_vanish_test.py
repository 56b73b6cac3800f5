"""Peers that vanish without a word and strangers that forge the words of
others: a call or conference ends by itself once the other side has been
silent for 10 s (nothing new goes out), forged dispose and removal change
nothing, and an owner whose last row left by Exit still leaves and exits."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import *  # noqa: E402,F401,F403
from voice_peers import qv_e2e, va  # noqa: E402

def lines_until(p, pattern):
    """The lines p printed before the next line matching pattern."""
    mark = p.cursor
    p.expect(pattern)
    with p.cond:
        return p.lines[mark:p.cursor - 1]


def lost(p, other):
    return r"^STATUS Connection lost with %s \(%s\)$" % (other.nick, re.escape(other.ip))


def start_conference(o, members):
    o.send(":conference")
    for m in members:
        m.expect(r"^ROW~ %s icon=3 " % re.escape(o.ip))
        m.send(":conference")
        m.expect(r"^TRAY modify icon=4 ")
        o.expect(r"^ROW~ %s icon=4 " % re.escape(m.ip))


def test_a_silent_partner_ends_the_call():
    sig = va.voices(2)
    with VoiceLan("vcall") as lan:
        a = lan.voice_peer("alice", sig[0])
        b = lan.voice_peer("bob", sig[1])
        know_each_other([a, b])
        call(a, b)
        kill(b)
        # No refresh: the silence alone ends the call.
        a.expect_all([lost(a, b), IDLE, r"^TRAY modify icon=8 "], timeout=60)
        leaves_cleanly(a)


def test_silent_members_and_owners_leave_the_conference():
    sig = va.noises(3)
    with VoiceLan("vconf") as lan:
        o = lan.voice_peer("owner", sig[0])
        m1 = lan.voice_peer("m1", sig[1])
        m2 = lan.voice_peer("m2", sig[2])
        know_each_other([o, m1, m2])
        start_conference(o, [m1, m2])
        kill(m2)
        for p in (o, m1):
            p.expect(lost(p, m2), timeout=60)
        kill(o)
        m1.expect_all([lost(m1, o), IDLE, r"^TRAY modify icon=8 "], timeout=60)
        leaves_cleanly(m1)


def test_forged_conference_words_change_nothing():
    sig = va.noises(3)
    with VoiceLan("vforge") as lan:
        o = lan.voice_peer("owner", sig[0])
        m = lan.voice_peer("member", sig[1])
        x = lan.voice_peer("stranger", sig[2])
        know_each_other([o, m, x])
        start_conference(o, [m])
        inject(x, m, b"DisposeConference %s 0" % o.ip.encode())
        inject(x, o, b"RemoveUserFromConference %s 0 0" % m.ip.encode())
        # The stranger's next word marks where the forged ones were handled.
        for p in (m, o):
            inject(x, p, b"IamAbsent stranger")
            before = lines_until(p, r"^ROW~ %s icon=2 " % re.escape(x.ip))
            assert not [l for l in before if l and (l.startswith("TRAY modify icon=8")
                                                    or l.startswith("ROW~ %s icon=0" % m.ip))], \
                before
        # The owner's own dispose still ends it for the member.
        o.send(":conference")
        m.expect_all([IDLE, r"^TRAY modify icon=8 "])
        for p in (o, m, x):
            leaves_cleanly(p)


def test_an_owner_whose_last_row_left_by_exit_still_exits():
    sig = va.noises(2)
    with VoiceLan("vexit") as lan:
        o = lan.voice_peer("owner", sig[0])
        m = lan.voice_peer("member", sig[1])
        know_each_other([o, m])
        start_conference(o, [m])
        # The member is gone and its Exit empties the owner's list while its
        # stream still waits for voice.
        kill(m)
        inject(m, o, b"Exit member")
        o.expect(r"^ROW- %s " % re.escape(m.ip))
        leaves_cleanly(o)


if __name__ == "__main__":
    qv_e2e.main([test_a_silent_partner_ends_the_call,
                 test_silent_members_and_owners_leave_the_conference,
                 test_forged_conference_words_change_nothing,
                 test_an_owner_whose_last_row_left_by_exit_still_exits])
