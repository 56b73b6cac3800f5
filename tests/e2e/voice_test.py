"""Talk and radio between whole programs on virtual sound cards."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import *  # noqa: E402,F401,F403
from voice_peers import qv_e2e, va  # noqa: E402


def talk_case(quality, by_hand=True):
    sig = va.voices(2)
    with VoiceLan("talk%d" % quality) as lan:
        a = lan.voice_peer("alice", sig[0], talk=quality, auto_answer=None if by_hand else 2)
        b = lan.voice_peer("bob", sig[1], talk=quality, auto_answer=None if by_hand else 2)
        know_each_other([a, b])
        call(a, b, by_hand)
        time.sleep(5)  # let some seconds of speech through; nothing is timed
        hang_up(a, b)
        assert_hears(a, sig, ["alice", "bob"], ["bob"], ["alice"])
        assert_hears(b, sig, ["alice", "bob"], ["alice"], ["bob"])


def test_talk_pcm_by_hand():
    talk_case(PCM)


def test_talk_gsm_automatic():
    talk_case(GSM, by_hand=False)


def test_talk_adpcm_16bit():
    talk_case(ADPCM | 8)


def test_busy_and_crossed_calls():
    sig = va.voices(3)
    with VoiceLan("busy") as lan:
        a = lan.voice_peer("alice", sig[0])
        b = lan.voice_peer("bob", sig[1])
        c = lan.voice_peer("carol", sig[2])
        know_each_other([a, b, c])
        call(a, b)
        c.send(":talk alice")
        c.expect(r"^STATUS Busy$")
        c.send(":talk")  # ends the refused attempt
        c.expect(r"^TRAY modify icon=8 ")
        hang_up(a, b)

        # Crossed calls: each Call arrives after the other has placed its
        # own. The real ones are held back, then delivered late.
        ns_run(a, "ip", "route", "add", "blackhole", b.ip + "/32")
        ns_run(b, "ip", "route", "add", "blackhole", a.ip + "/32")
        a.send(":talk bob")
        b.send(":talk alice")
        a.expect(r"^STATUS Call bob ")
        b.expect(r"^STATUS Call alice ")
        ns_run(a, "ip", "route", "del", "blackhole", b.ip + "/32")
        ns_run(b, "ip", "route", "del", "blackhole", a.ip + "/32")
        inject(a, b, b"Call alice\0\x01")
        inject(b, a, b"Call bob\0\x01")
        # Both still wait: carol sees them talking (icon 0 of state 6), and
        # neither rang nor answered.
        assert peer_states(c, [a, b]) == {a.ip: 0, b.ip: 0}
        for p in (a, b):
            assert not any(l and l.startswith(("STATUS Talk with", "TRAY modify icon=6"))
                           for l in p.lines[p.cursor:]), p.lines[-10:]
        a.send(":talk")
        b.expect(r"^TRAY modify icon=8 ")  # alice's StopCall ended bob's attempt too


def test_callee_without_the_rate_answers_with_quality_one():
    sig = va.voices(2)
    with VoiceLan("rate") as lan:
        a = lan.voice_peer("alice", sig[0], talk=3)  # 16000 Hz, 8-bit, mono
        b = lan.voice_peer("bob", sig[1], talk=3, refuse=16000)
        know_each_other([a, b])
        a.send(":talk bob")
        b.expect(r"^NOTIFY call Incoming call: alice: Call alice \(%s\)  16,000kHz;8 bit;mono$"
                 % re.escape(a.ip))
        b.expect(r"^STATUS Call alice \(%s\)  16,000kHz;8 bit;mono$" % re.escape(a.ip))
        b.send(":talk")
        a.expect(r"^STATUS Talk with bob \(%s\)  8,000kHz;8 bit;mono$" % re.escape(b.ip))
        time.sleep(5)
        hang_up(a, b)
        for p in (a, b):
            with va.wave.open(p.out, "rb") as w:
                assert (w.getframerate(), w.getsampwidth(), w.getnchannels()) == (8000, 1, 1), \
                    (p.nick, w.getparams())
        assert_hears(a, sig, ["alice", "bob"], ["bob"], ["alice"])
        assert_hears(b, sig, ["alice", "bob"], ["alice"], ["bob"])


def test_absent_peer_answers_with_its_autoresponder():
    sig = va.voices(2)
    message = va.read_wav(os.path.join(os.path.dirname(lan_binary()), "Sounds",
                                       "Autoresponder.wav"))
    with VoiceLan("absent") as lan:
        a = lan.voice_peer("alice", sig[0])
        b = lan.voice_peer("bob", sig[1])
        know_each_other([a, b])
        b.send(":absent")
        a.expect(r"^ROW~ %s icon=2 " % re.escape(b.ip))
        a.send(":talk bob")
        a.expect(r"^STATUS Talk with bob \(%s\)  8,000kHz;8 bit;mono$" % re.escape(b.ip))
        # The message plays out, then bob hangs up by itself.
        a.expect(r"^TRAY modify icon=8 ", timeout=60)
        a.expect(r"^ICONS SndNE MicNE")
        got, mine = va.who_speaks(va.active(va.read_wav(a.out)), [message, sig[1]])
        print("  alice hears message=%.2f bob=%.2f" % (got, mine))
        assert got > 0.8 and got > 1.8 * mine, (got, mine)
        # Bob is still absent, and a second call gets the message again.
        assert peer_states(a, [b]) == {b.ip: 2}
        a.send(":talk bob")
        a.expect(r"^STATUS Talk with bob ")
        a.expect(r"^TRAY modify icon=8 ", timeout=60)


def test_radio_one_speaker_two_listeners():
    sig = va.voices(4)
    names = ["speaker", "l1", "l2", "other"]
    with VoiceLan("radio") as lan:
        s = lan.voice_peer("speaker", sig[0])
        l1 = lan.voice_peer("l1", sig[1])
        l2 = lan.voice_peer("l2", sig[2])
        o = lan.voice_peer("other", sig[3])
        know_each_other([s, l1, l2, o])
        for l in (l1, l2):
            l.send(":radio listener")
            l.expect(r"^STATUS Broadcast quality 8,000kHz;8 bit;mono$")
            s.expect(r"^ROW~ %s icon=5 " % re.escape(l.ip))
        s.send(":radio speaker")
        s.expect(r"^TRAY modify icon=1 tip=Broadcast quality")
        for l in (l1, l2, o):
            l.expect(r"^ROW~ %s icon=1 " % re.escape(s.ip))
        packets = datagrams(l1, 4, "udp", "dst", "port", "2002")
        assert len(packets) >= 20, packets[:5]
        assert {(p[1], p[2], p[4]) for p in packets} == {(s.ip, 2002, 640)}, packets[:5]
        spacing = (packets[-1][0] - packets[0][0]) / (len(packets) - 1)
        assert 0.05 < spacing < 0.12, spacing  # one 80 ms block per datagram
        o.send(":radio speaker")
        o.expect(r"^STATUS Speaker is exist$")
        time.sleep(2)
        s.send(":radio")
        s.expect(r"^TRAY modify icon=8 ")
        for l in (l1, l2):
            l.expect(r"^ROW~ %s icon=0 " % re.escape(s.ip))
            l.send(":radio")
            l.expect(r"^CONTROLS .*radiobutton=up")
            l.expect(r"^ICONS SndNE")
        for l in (l1, l2):
            assert_hears(l, sig, names, ["speaker"], [l.nick])
        # The speaker has gone: another may speak now.
        o.send(":radio speaker")
        o.expect(r"^TRAY modify icon=1 ")
if __name__ == "__main__":
    qv_e2e.main([test_talk_pcm_by_hand, test_talk_gsm_automatic, test_talk_adpcm_16bit,
                 test_busy_and_crossed_calls, test_callee_without_the_rate_answers_with_quality_one,
                 test_absent_peer_answers_with_its_autoresponder,
                 test_radio_one_speaker_two_listeners])
