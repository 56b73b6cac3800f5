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
        p.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS .*radio=on .*call=up"])
        p.expect(r"^ICONS SndNE MicNE")


def talk_case(quality, by_hand=True):
    sig = va.voices(2)
    with VoiceLan("talk%d" % quality) as lan:
        a = lan.voice_peer("alice", sig[0], talk=quality, auto_answer=None if by_hand else 2)
        b = lan.voice_peer("bob", sig[1], talk=quality, auto_answer=None if by_hand else 2)
        know_each_other([a, b])
        call(a, b, by_hand)
        time.sleep(4)  # let some seconds of speech through; nothing is timed
        hang_up(a, b)
        assert_hears(a, sig, ["alice", "bob"], ["bob"], ["alice"])
        assert_hears(b, sig, ["alice", "bob"], ["alice"], ["bob"])


def test_talk_pcm_by_hand():
    talk_case(PCM)


def test_talk_gsm_automatic():
    talk_case(GSM, by_hand=False)


def test_talk_adpcm_16bit():
    talk_case(ADPCM | 8)


if __name__ == "__main__":
    qv_e2e.main([test_talk_pcm_by_hand, test_talk_gsm_automatic, test_talk_adpcm_16bit])
