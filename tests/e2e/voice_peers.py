"""Peers for the voice runs: each in its own network namespace with a
virtual sound card that speaks a signal of its own and records what it
plays, and the checks on what they heard."""
import os
import re
import select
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

    def voice_peer(self, nick, signal, talk=PCM, speaker=PCM, auto_answer=None, refuse=None,
                   processing=None, smooth=True, clock_ppm=0, before_start=None):
        """A peer whose microphone loops `signal`; auto_answer: seconds of
        the auto phone-up, None for answering by hand; processing: the
        microphone's clean-ups on or off (None: as a first start has them);
        smooth=False switches its smooth playback off, as the Quality page
        does; clock_ppm: its card's clock off nominal (positive: fast);
        before_start(peer): runs once its namespace is up, before the start."""
        p = self.peer(nick, start=False)
        wav = os.path.join(p.home, "in.wav")
        va.write_wav(wav, signal)
        p.out = os.path.join(p.home, "out.wav")

        def settings(n):
            smoothing = [] if smooth else ["SmoothPlayback=FALSE"]
            lines = ["[Network]", "NickType=2", "Nickname=" + n, "",
                     "[AudioQuality]", "AudioTalkState=%d" % talk,
                     "AudioSpeakerState=%d" % speaker] + smoothing + (
                         [] if processing is None else
                         ["%s=%s" % (k, "TRUE" if processing else "FALSE") for k in
                          ("EchoCancellation", "NoiseSuppression", "AutomaticGain")]) + ["",
                     "[Autoresponder]", "AutoPhoneUp=" + ("TRUE" if auto_answer else "FALSE"),
                     "AutoPhoneUpWaitTime=%d" % (auto_answer or 10), "",
                     "[Sounds]", "DisableSoundMessages=TRUE", ""]
            with open(os.path.join(p.appdir, "Quorvane.conf"), "wb") as f:
                f.write("\r\n".join(lines).encode("cp1251"))
        p.write_settings = settings
        args = ["--virtual-in-loop=" + wav, "--virtual-out=" + p.out]
        if refuse:
            args.append("--virtual-refuse-rate=%d" % refuse)
        if clock_ppm:
            args.append("--virtual-clock=%g" % clock_ppm)
        if before_start:
            before_start(p)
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


def assert_hears(peer, signals, names, expected, others=(), level=0.35):
    """Every expected speaker is clearly in the recording (above `level`),
    and clearly above the speakers that must not be there."""
    scores, seconds = heard(peer, signals, names)
    print("  %s hears %s" % (peer.nick, " ".join("%s=%.2f" % kv for kv in scores.items())))
    for n in expected:
        assert scores[n] > level, "%s does not hear %s: %s over %.1fs" % (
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



def lan_binary():
    return os.environ.get("QV_BINARY") or os.path.join(
        os.environ.get("QV_TEST_APPDIR", "build/bin"), "Quorvane")



def datagrams(peer, seconds, *bpf):
    """(time, source, source port, destination port, length) of the UDP
    datagrams that peer's interface sees for `seconds`, by a tcpdump filter."""
    if qv_e2e.shutil.which("tcpdump") is None:
        raise AssertionError("tcpdump is missing")
    proc = qv_e2e.subprocess.Popen(
        ["ip", "netns", "exec", peer.ns, "tcpdump", "-i", "eth0", "-n", "-tt", "-l", "-q"]
        + list(bpf),
        stdout=qv_e2e.subprocess.PIPE, stderr=qv_e2e.subprocess.PIPE, text=True, bufsize=0)
    # A filter it cannot read would see nothing: wait until it listens.
    while True:
        line = proc.stderr.readline()
        if not line:
            raise AssertionError("tcpdump did not start: %s" % " ".join(bpf))
        if "listening on" in line:
            break
    raw = b""
    fd = proc.stdout.fileno()
    try:
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            # A quiet line must not hold us past the deadline.
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                break
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            raw += chunk
    finally:
        proc.kill()
        proc.wait()
    lines = raw.decode("ascii", "replace").splitlines()
    out = []
    for l in lines:
        m = re.match(r"^(\d+\.\d+) IP (\d+\.\d+\.\d+\.\d+)\.(\d+) > \S+\.(\d+): UDP, length (\d+)",
                     l)
        if m:
            out.append((float(m.group(1)), m.group(2), int(m.group(3)), int(m.group(4)),
                        int(m.group(5))))
    return out
