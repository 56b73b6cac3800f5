"""Talk, radio and conference between whole programs, each in its own
network namespace with a virtual sound card that speaks a signal of its own
and records what it plays."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qv_e2e  # noqa: E402
from qv_e2e import Lan  # noqa: E402

try:
    import numpy  # noqa: F401
    import voice_audio as va  # noqa: E402
except ImportError:
    print("SKIP: python3-numpy is missing")
    sys.exit(qv_e2e.SKIP)

PCM, PCM16, GSM, ADPCM = 1, 9, 65, 129


class VoiceLan(Lan):
    def __init__(self, tag):
        super().__init__(tag)
        self.tag = "qvvoice-%d-%s" % (os.getpid(), tag)

    def voice_peer(self, nick, signal, talk=PCM, speaker=PCM, auto_answer=None, refuse=None):
        """A peer whose microphone loops `signal`; auto_answer: seconds of
        the auto phone-up, None for answering by hand."""
        p = self.peer(nick, start=False)
        wav = os.path.join(p.home, "in.wav")
        va.write_wav(wav, signal)
        p.out = os.path.join(p.home, "out.wav")

        def settings(n):
            lines = ["[Network]", "NickType=2", "Nickname=" + n, "",
                     "[AudioQuality]", "AudioTalkState=%d" % talk,
                     "AudioSpeakerState=%d" % speaker, "",
                     "[Autoresponder]", "AutoPhoneUp=" + ("TRUE" if auto_answer else "FALSE"),
                     "AutoPhoneUpWaitTime=%d" % (auto_answer or 10), "",
                     "[Sounds]", "DisableSoundMessages=TRUE", ""]
            with open(os.path.join(p.appdir, "Quorvane.conf"), "wb") as f:
                f.write("\r\n".join(lines).encode("cp1251"))
        p.write_settings = settings
        args = ["--virtual-in-loop=" + wav, "--virtual-out=" + p.out]
        if refuse:
            args.append("--virtual-refuse-rate=%d" % refuse)
        p.start(args)
        return p


def know_each_other(peers):
    for p in peers:
        rows, _ = p.users()
        missing = [q.nick for q in peers if q is not p and q.ip not in rows]
        deadline = time.monotonic() + 20
        while missing and time.monotonic() < deadline:
            time.sleep(0.3)
            rows, _ = p.users()
            missing = [q.nick for q in peers if q is not p and q.ip not in rows]
        assert not missing, "%s does not see %s" % (p.nick, missing)


def heard(peer, signals, names):
    x = va.active(va.read_wav(peer.out))
    scores = va.who_speaks(x, signals)
    return dict(zip(names, scores)), len(x) / va.RATE


def assert_hears(peer, signals, names, expected, others=()):
    """Every expected speaker is clearly in the recording, and clearly
    above the speakers that must not be (speech resembles speech a little)."""
    scores, seconds = heard(peer, signals, names)
    print("  %s hears %s" % (peer.nick, " ".join("%s=%.2f" % kv for kv in scores.items())))
    for n in expected:
        assert scores[n] > 0.35, "%s does not hear %s: %s over %.1fs" % (
            peer.nick, n, scores, seconds)
        for o in others:
            assert scores[n] > 1.8 * scores[o], "%s hears %s: %s" % (peer.nick, o, scores)
    return scores


def call(a, b, by_hand=True):
    a.send(":talk " + b.nick)
    b.expect(r"^STATUS Call %s \(%s\) " % (a.nick, re.escape(a.ip)))
    if by_hand:
        b.send(":talk")
    a.expect(r"^STATUS Talk with %s \(%s\) " % (b.nick, re.escape(b.ip)))


def hang_up(a, b):
    a.send(":talk")
    for p in (a, b):
        # Both come after the streams have stopped and closed their files.
        p.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS .*radio=on .*call=up"])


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


def ns_run(peer, *args):
    qv_e2e.run("ip", "netns", "exec", peer.ns, *args)


def inject(from_peer, to_peer, payload):
    """A command datagram sent from from_peer's address, as if its program
    had sent it."""
    code = ("import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
            "s.sendto(bytes.fromhex(sys.argv[1]), (sys.argv[2], 2000))")
    ns_run(from_peer, sys.executable, "-c", code, payload.hex(), to_peer.ip)


def peer_states(observer, peers):
    """The manager state each peer announces, as observer's refresh sees it."""
    observer.send(":refresh")
    observer.expect(r"^ROWS cleared")
    want = {p.ip for p in peers}
    got = {}
    while set(got) != want:
        m = observer.expect(r"^ROW\+ (\S+) icon=(-?\d+) ")
        got[m.group(1)] = int(m.group(2))
    return got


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


def lan_binary():
    return os.environ.get("QV_BINARY") or os.path.join(
        os.environ.get("QV_TEST_APPDIR", "build/bin"), "Quorvane")


def radio_datagrams(listener, seconds):
    """(time, length) of the radio datagrams the listener's interface sees."""
    proc = qv_e2e.subprocess.Popen(
        ["ip", "netns", "exec", listener.ns, "tcpdump", "-i", "eth0", "-n", "-tt", "-l",
         "-q", "udp", "dst", "port", "2002"],
        stdout=qv_e2e.subprocess.PIPE, stderr=qv_e2e.subprocess.DEVNULL, text=True)
    lines = []
    try:
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            lines.append(line)
    finally:
        proc.kill()
        proc.wait()
    out = []
    for l in lines:
        m = re.match(r"^(\d+\.\d+) IP \S+\.2002 > \S+\.2002: UDP, length (\d+)", l)
        if m:
            out.append((float(m.group(1)), int(m.group(2))))
    return out


def test_radio_one_speaker_two_listeners():
    if qv_e2e.shutil.which("tcpdump") is None:
        raise AssertionError("tcpdump is missing")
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
        packets = radio_datagrams(l1, 4)
        assert len(packets) >= 20, packets[:5]
        assert {n for _, n in packets} == {640}, packets[:5]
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
