"""Talk over a bad network: a third of the voice datagrams lost, and a link
with 50 +- 30 ms of delay that also loses some. The call must end when
asked, each side must hear the other, the speaker's file must keep to the
wall clock (silence or concealment wherever nothing came), and no sample
may step further than the source itself ever does."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import *  # noqa: E402,F401,F403
from voice_peers import qv_e2e, va  # noqa: E402
import numpy as np  # noqa: E402
import voice_network as vn  # noqa: E402

TALK_SECONDS = 14
QUIET_SECONDS = 2.5  # before the hang-up, nothing gets through


def as_played(signal):
    """The signal as an 8-bit card plays it, on the 16-bit scale."""
    x = np.trunc(np.clip(signal, -32768, 32767) * np.float32(128 / 32767) + 128)
    return (x - 128) * 256


def largest_step(x):
    return float(np.max(np.abs(np.diff(x)))) if len(x) > 1 else 0.0


def lag(piece, spoken):
    return va.similarity(piece, spoken)[1] / va.RATE


def check_side(peer, sig, names, speaker, seconds):
    whole = va.read_wav(peer.out)
    x = va.active(whole)
    scores, _ = heard(peer, sig, names)
    step, limit = largest_step(whole), largest_step(as_played(sig[names.index(speaker)]))
    # Where the speaker's signal sits in the recording, early and late: a
    # speaker whose file fell behind the wall clock hears it ever later.
    spoken = sig[names.index(speaker)]
    loop = len(spoken) / va.RATE
    early = lag(x[va.RATE:3 * va.RATE], spoken)
    late = lag(x[-3 * va.RATE:-va.RATE], spoken)
    # The piece late in the file is that much later in the loop too.
    apart = (len(x) - 3 * va.RATE) / va.RATE - 1
    drift = (late - early - apart + loop / 2) % loop - loop / 2
    print("  %s: hears %s=%.2f, %.2fs recorded over %.2fs, drift %+.3fs, largest step %d"
          " (source %d)" % (peer.nick, speaker, scores[speaker], len(whole) / va.RATE, seconds,
                             drift, step, limit), flush=True)
    assert scores[speaker] > 0.3, "%s does not hear %s: %s" % (peer.nick, speaker, scores)
    assert step <= limit + 256, "%s: a sample steps by %d, the source by %d at most" % (
        peer.nick, step, limit)
    # The file starts with the first block, a block or two after the
    # answer (later on a busy machine), and ends at the hang-up, silent
    # where nothing came: also in the quiet seconds before it.
    short = seconds - len(whole) / va.RATE
    assert -0.3 < short < QUIET_SECONDS / 2, \
        "%s recorded %.2fs over %.2fs" % (peer.nick, len(whole) / va.RATE, seconds)
    assert abs(drift) < 0.2, "%s: the recording drifts by %.3fs" % (peer.nick, drift)


def talk_over(tag, setup):
    # Speech at a third of its level: a stray byte or a cut to silence
    # steps further than the voice ever does.
    sig = [v * 0.3 for v in va.voices(2)]
    names = ["alice", "bob"]
    with VoiceLan(tag) as lan:
        faults = []
        try:
            # The automatic gain lifts this quiet speech on purpose, which
            # the step limit below would count as clicks: the clean-ups are
            # measured by voice_room_test.
            a = lan.voice_peer("alice", sig[0], processing=False)
            b = lan.voice_peer("bob", sig[1], processing=False)
            setup(lan, a, b, faults)
            know_each_other([a, b])
            call(a, b)
            start = time.monotonic()
            time.sleep(TALK_SECONDS)  # let speech through; nothing is timed
            # Then nothing more gets through, to either side, and the caller
            # hangs up once both speakers have run dry: ending a stream
            # must not wait for a datagram (the callee loses everything,
            # even from its own loopback), and no stray datagram may be
            # played (the caller's loopback still delivers).
            vn.drop_voice(a, 100, only_network=True)
            vn.drop_voice(b, 100)
            time.sleep(QUIET_SECONDS)
            a.send(":talk")
            ended = {}
            for p in (a, b):
                p.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS .*radio=on .*call=up"])
                ended[p.nick] = time.monotonic()
            # The callee's speaker ran from the answer to its StopCall, the
            # caller's from the Answer to its own hang-up.
            check_side(b, sig, names, "alice", ended["bob"] - start)
            check_side(a, sig, names, "bob", ended["alice"] - start)
        finally:
            for f in faults:
                f.close()


def test_a_third_of_the_voice_lost():
    def setup(lan, a, b, faults):
        vn.drop_voice(a, 30)
        vn.drop_voice(b, 30)
    talk_over("loss", setup)


def test_delay_with_jitter_and_loss():
    def setup(lan, a, b, faults):
        vn.drop_voice(b, 10)
        faults.append(vn.Delay(lan, b, 50, 30))  # ended by talk_over, whatever happens
        faults[-1].wait_through(a)
    talk_over("jitter", setup)


if __name__ == "__main__":
    missing = vn.missing_tools()
    if missing:
        print("SKIP: %s missing (scripts/deps.d/voice.txt)" % " ".join(missing))
        sys.exit(qv_e2e.SKIP)
    qv_e2e.main([test_a_third_of_the_voice_lost, test_delay_with_jitter_and_loss])
