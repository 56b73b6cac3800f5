"""Calls and conferences whose command datagrams come late, get lost or
are forged, between whole programs on virtual sound cards: an Idle
announcement that crosses the Call, an Answer and StopCall both lost, a
partner whose voice no longer arrives, forged joins and announcements from
hosts of their own, and an owner whose datagrams come from its second
address. Nothing here waits on a timing margin: every step waits for the
line that says it happened."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import *  # noqa: E402,F401,F403
from voice_peers import qv_e2e, va  # noqa: E402
import voice_network as vn  # noqa: E402


def there_is_idle(nick):
    """A ThereIs as a peer in state Idle (255) sends it."""
    texts = b"".join(t.encode() + b"\0" for t in (nick, nick + "-pc", nick, "b" * 32))
    return b"ThereIs " + texts + bytes([255, 6, 1, 2, 1, 0, 0, 0]) + b" "


def drop_control(peer, to):
    """peer's command datagrams to `to` are lost from now on."""
    ns_run(peer, "nft", "add table inet qvctl")
    ns_run(peer, "nft", "add chain inet qvctl out { type filter hook output priority 0; }")
    ns_run(peer, "nft", "add rule inet qvctl out ip daddr %s udp dport 2000 drop" % to.ip)


def said_meanwhile(peer):
    """The lines peer printed from its cursor until it answered a command
    sent now: whatever one step of its loop printed is all there."""
    mark = peer.cursor
    peer.users()
    return [l for l in peer.lines[mark:peer.cursor] if l]


def test_idle_announcement_crossing_the_call_keeps_it():
    sig = va.voices(2)
    with VoiceLan("cross") as lan:
        a = lan.voice_peer("alice", sig[0])
        b = lan.voice_peer("bob", sig[1])
        know_each_other([a, b])
        a.send(":talk bob")
        b.expect(r"^STATUS Call alice ")
        # Bob's reply to a discovery, sent before he saw the Call, arrives
        # after it (a jittery link reorders them).
        inject(b, a, there_is_idle("bob"))
        b.send(":talk")
        a.expect(r"^STATUS Talk with bob ")
        time.sleep(3)  # voice both ways; nothing is timed
        hang_up(a, b)
        assert_hears(a, sig, ["alice", "bob"], ["bob"], ["alice"])


def test_voice_answers_a_call_whose_answer_and_stopcall_are_lost():
    sig = va.voices(2)
    with VoiceLan("lostanswer") as lan:
        a = lan.voice_peer("alice", sig[0], talk=GSM)
        b = lan.voice_peer("bob", sig[1], talk=GSM)
        know_each_other([a, b])
        a.send(":talk bob")
        b.expect(r"^STATUS Call alice ")
        drop_control(b, a)  # bob's Answer, and later his StopCall, never arrive
        b.send(":talk")
        b.expect(r"^STATUS Talk with alice ")
        a.expect(r"^STATUS Talk with bob \(%s\)  8,000kHz;8 bit;mono;GSM$" % re.escape(b.ip))
        time.sleep(3)
        b.send(":talk")
        b.expect(r"^TRAY modify icon=8 ")
        # Alice hears that bob has gone by his silence, and hangs up.
        a.expect(r"^STATUS Connection lost with bob ", timeout=60)
        assert_hears(a, sig, ["alice", "bob"], ["bob"], ["alice"])


def test_silence_rule_tells_a_live_partner_and_a_live_owner():
    sig = va.voices(3)
    with VoiceLan("silence") as lan:
        a = lan.voice_peer("alice", sig[0])
        b = lan.voice_peer("bob", sig[1])
        know_each_other([a, b])
        call(a, b)
        vn.drop_voice(a, 100)  # bob's microphone "breaks": alice hears nothing
        a.expect(r"^STATUS Connection lost with bob ", timeout=60)
        # Bob is alive, and told: he leaves Talking at alice's StopCall, not
        # ten seconds later by his own silence rule.
        b.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS .*radio=on .*call=up"])
        lost = [l for l in said_meanwhile(b) if l.startswith("STATUS Connection lost")]
        assert not lost, lost

        # A member that stops hearing its owner leaves, and the owner, alive,
        # frees its slot.
        o = lan.voice_peer("owner", sig[2])
        know_each_other([a, b, o])
        o.send(":conference")
        b.expect(r"^ROW~ %s icon=3 " % re.escape(o.ip))
        vn.drop_voice(b, 100, port=2005)
        b.send(":conference")
        o.expect(r"^ROW~ %s icon=4 " % re.escape(b.ip))
        b.expect(r"^STATUS Connection lost with owner ", timeout=60)
        # The owner frees the slot at bob's leave, not by its own silence rule.
        o.expect(r"^ROW~ %s icon=0 " % re.escape(b.ip))
        lost = [l for l in said_meanwhile(o) if l.startswith("STATUS Connection lost")]
        assert not lost, lost
        # The slot is free again: alice gets slot 0, where bob was.
        a.send(":conference")
        sent = datagrams(o, 3, "udp", "and", "src", "host", a.ip, "and", "dst", "port", "2006")
        assert len(sent) >= 3, sent[:5]


def test_forged_joins_and_announcements_take_nothing():
    sig = va.noises(4)
    with VoiceLan("forged") as lan:
        o = lan.voice_peer("owner", sig[0])
        j = lan.voice_peer("joiner", sig[1])
        i = lan.voice_peer("idle", sig[2])
        forger = lan.peer("forger", start=False)
        victim = lan.peer("victim", start=False)
        know_each_other([o, j, i])
        o.send(":conference")
        for p in (j, i):
            p.expect(r"^ROW~ %s icon=3 " % re.escape(o.ip))
        # Five joins from one address hold one slot. They are sent before
        # the real joiner is even asked to join.
        for _ in range(5):
            inject(forger, o, ("AddUserToConference %s 0" % forger.ip).encode())
        j.send(":conference")
        o.expect(r"^ROW~ %s icon=4 " % re.escape(j.ip))
        # The real joiner got a slot: it speaks on a member's port.
        sent = datagrams(o, 3, "udp", "and", "src", "host", j.ip, "and", "dst", "portrange",
                         "2006-2010")
        assert len(sent) >= 3, sent[:5]
        # A third host names another owner: the idle peer still joins the
        # one that runs.
        inject(forger, i, ("CreateConference %s None 1 0" % victim.ip).encode())
        inject(victim, i, ("CreateConference %s None 1 0" % victim.ip).encode())
        i.send(":conference")
        o.expect(r"^ROW~ %s icon=4 " % re.escape(i.ip))
        sent = datagrams(o, 3, "udp", "and", "src", "host", i.ip, "and", "dst", "portrange",
                         "2006-2010")
        assert len(sent) >= 3, sent[:5]
        o.send(":conference")
        for p in (o, j, i):
            p.expect(r"^TRAY modify icon=8 ")


def test_owner_sending_from_its_second_address_can_be_joined():
    sig = va.noises(2)
    with VoiceLan("twoaddr") as lan:
        second = "10.99.0.250"

        def from_second_address(p):
            # Everything the owner sends leaves from its second address,
            # while it names its first in its conference commands.
            ns_run(p, "ip", "addr", "add", second + "/24", "dev", "eth0")
            ns_run(p, "ip", "route", "replace", "10.99.0.0/24", "dev", "eth0", "src", second)
            ns_run(p, "ip", "route", "replace", "table", "local", "broadcast", "10.99.0.255",
                   "dev", "eth0", "proto", "kernel", "scope", "link", "src", second)
        o = lan.voice_peer("owner", sig[0], before_start=from_second_address)
        m = lan.voice_peer("member", sig[1])
        rows, _ = m.users()
        deadline = time.monotonic() + 20
        while second not in rows and time.monotonic() < deadline:
            time.sleep(0.3)
            rows, _ = m.users()
        assert second in rows, rows
        o.send(":conference")
        m.expect(r"^ROW~ %s icon=3 " % re.escape(second))
        m.send(":conference")
        m.expect(r"^TRAY modify icon=4 ")
        # Its own slot came: it speaks on the port of slot 0, and hears.
        sent = datagrams(o, 3, "udp", "and", "src", "host", m.ip, "and", "dst", "port", "2006")
        assert len(sent) >= 3, sent[:5]
        o.send(":conference")
        m.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS .*conferencebutton=up"])


if __name__ == "__main__":
    qv_e2e.main([test_idle_announcement_crossing_the_call_keeps_it,
                 test_voice_answers_a_call_whose_answer_and_stopcall_are_lost,
                 test_silence_rule_tells_a_live_partner_and_a_live_owner,
                 test_forged_joins_and_announcements_take_nothing,
                 test_owner_sending_from_its_second_address_can_be_joined])
