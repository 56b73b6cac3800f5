"""Calls in a virtual room: echo and background noise between whole
programs in network namespaces, each with its microphone's clean-ups on or
off, and the figures that tell how well the far end hears.

Each pair is one call; every pair of a run talks at the same time, so the
pairs with processing on and off share one machine load.

    python3 tests/e2e/voice_room.py [SECONDS [QUALITY]]   (as root; prints the figures)
    python3 tests/e2e/voice_room.py wire [QUALITY]   (the voice datagrams of both calls)
    python3 tests/e2e/voice_room.py conference      (echo in a conference of two)
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voice_peers  # noqa: E402  (skips without numpy)
from voice_peers import VoiceLan, call, hang_up, know_each_other, qv_e2e, va  # noqa: E402

import numpy as np  # noqa: E402
RATE = va.RATE

# A turn-taking conversation of one period: the near end speaks first, the
# far end after a pause; the gaps leave room for the second the two
# microphones may start apart.
PERIOD = 9.0
FIRST = (0.0, 3.5)
SECOND = (4.5, 8.0)
SKIP_SECONDS = 2.0  # the canceller's first seconds, while it learns
ENVELOPE = RATE // 50  # 20 ms frames


def turn(voice, span):
    x = np.zeros(int(PERIOD * RATE))
    a, b = int(span[0] * RATE), int(span[1] * RATE)
    x[a:b] = voice[:b - a]
    return x


def db(x):
    """dBFS of an RMS value; a silence counts as one 16-bit step (-90 dBFS),
    so a perfect result is a figure, not an infinity."""
    return 20 * np.log10(max(x, 1.0) / 32768.0)


def white_noise(seconds=7):
    return np.random.default_rng(16).normal(0, 3000, RATE * seconds)


def fan_noise(seconds=7):
    """A fan: a low rumble (noise through a slow one-pole filter), the hum of
    its motor and the blade rate with two harmonics."""
    rng = np.random.default_rng(61)
    n = RATE * seconds
    w = rng.normal(0, 1, n)
    rumble = np.zeros(n)
    acc = 0.0
    for i in range(n):  # a few seconds at 8 kHz; plain python is quick enough
        acc = 0.97 * acc + w[i]
        rumble[i] = acc
    t = np.arange(n) / RATE
    tones = sum(np.sin(2 * np.pi * f * t + k) / (k + 1) for k, f in enumerate((100, 150, 300)))
    x = rumble / np.std(rumble) + 0.5 * tones / np.std(tones)
    return x / np.std(x) * 3000


class RoomLan(VoiceLan):
    def room_peer(self, nick, signal, processing, room_args=(), quality=voice_peers.PCM):
        p = self.peer(nick, start=False)
        wav = os.path.join(p.home, "in.wav")
        args = []
        if signal is None:
            args.append("--virtual-in=")
        else:
            va.write_wav(wav, signal)
            args.append("--virtual-in-loop=" + wav)
        p.out = os.path.join(p.home, "out.wav")
        flag = "TRUE" if processing else "FALSE"

        def settings(n):
            lines = ["[Network]", "NickType=2", "Nickname=" + n, "",
                     "[AudioQuality]", "AudioTalkState=%d" % quality,
                     "AudioSpeakerState=%d" % quality, "EchoCancellation=" + flag,
                     "NoiseSuppression=" + flag, "AutomaticGain=" + flag, "",
                     "[Autoresponder]", "AutoPhoneUp=FALSE", "",
                     "[Sounds]", "DisableSoundMessages=TRUE", ""]
            with open(os.path.join(p.appdir, "Quorvane.conf"), "wb") as f:
                f.write("\r\n".join(lines).encode("cp1251"))
        p.write_settings = settings
        p.start(args + ["--virtual-out=" + p.out] + list(room_args))
        return p

    def noise_file(self, name, samples):
        path = os.path.join(self.tmp, name)
        va.write_wav(path, samples)
        return path


def circular_lag(piece, loop):
    """The place in the looping signal where piece (at most one loop long)
    starts, by circular cross-correlation, and how well it fits (0 to 1)."""
    n = len(loop)
    p = np.zeros(n)
    p[:len(piece)] = piece
    c = np.fft.irfft(np.fft.rfft(loop) * np.conj(np.fft.rfft(p)), n)
    lag = int(np.argmax(c))
    seg = loop[(lag + np.arange(len(piece))) % n]
    norm = np.linalg.norm(seg) * np.linalg.norm(piece)
    return lag, float(c[lag] / norm) if norm else 0.0


def loop_positions(x, loop):
    """For every sample of the recording after the first seconds, its place
    in the looping signal (or -1 where no alignment was found), aligned
    period by period, so a late block that shifts what follows is followed."""
    pos = np.full(len(x), -1, dtype=np.int64)
    n = len(loop)
    for a in range(int(SKIP_SECONDS * RATE), len(x), n):
        piece = x[a:a + n]
        if len(piece) < 2 * RATE:
            break
        lag, score = circular_lag(piece, loop)
        if score > 0.3:
            pos[a:a + len(piece)] = (lag + np.arange(len(piece))) % n
    return pos


def inside(pos, span, margin=0.1):
    a, b = (span[0] + margin) * RATE, (span[1] - margin) * RATE
    return (pos >= a) & (pos < b)


def outside(pos, span, margin=0.25):
    """Where the looping signal is in none of `span` (with margins), taken
    over the whole period."""
    n = int(PERIOD * RATE)
    a, b = (span[0] - margin) * RATE, (span[1] + margin) * RATE
    return (pos >= 0) & ~(((pos >= a) & (pos < b)) | ((pos + n >= a) & (pos + n < b)))


def envelope_correlation(x, pos, loop, mask):
    """Pearson correlation of the 20 ms loudness of the recording and of the
    source at the same places, over the frames that lie wholly in mask."""
    ex, es = [], []
    for i in range(0, len(x) - ENVELOPE, ENVELOPE):
        if not mask[i:i + ENVELOPE].all():
            continue
        p = pos[i]
        seg = loop[np.arange(p, p + ENVELOPE) % len(loop)]
        ex.append(np.sqrt(np.mean(x[i:i + ENVELOPE] ** 2)))
        es.append(np.sqrt(np.mean(seg ** 2)))
    if len(ex) < 10:
        return 0.0
    return float(np.corrcoef(ex, es)[0, 1])


def power(x, mask):
    """Mean power of the 20 ms frames that lie wholly in mask, each about its
    own mean: a peer's 8-bit silence sits one step off the middle (the noise
    gate makes it 127), which is no sound."""
    frames = [x[i:i + ENVELOPE] for i in range(0, len(x) - ENVELOPE, ENVELOPE)
              if mask[i:i + ENVELOPE].all()]
    return float(np.mean([np.var(f) for f in frames])) if frames else 0.0


def echo_figures(near, far):
    """What the near end hears: the far end's speech (its correlation with
    the far end's source) and, while the far end is silent, what comes back
    of the near end's own voice."""
    x = va.read_wav(near.out)
    pos = loop_positions(x, far.source)
    return {
        "speech_corr": envelope_correlation(x, pos, far.source, inside(pos, SECOND)),
        "echo_rms": np.sqrt(power(x, outside(pos, SECOND))),
        "speech_rms": np.sqrt(power(x, inside(pos, SECOND))),
        "seconds": len(x) / RATE,
    }


def noise_figures(listener, speaker):
    x = va.read_wav(listener.out)
    pos = loop_positions(x, speaker.source)
    return {
        "speech_corr": envelope_correlation(x, pos, speaker.source, inside(pos, FIRST)),
        "pause_rms": np.sqrt(power(x, outside(pos, FIRST))),
        "speech_rms": np.sqrt(power(x, inside(pos, FIRST))),
        "seconds": len(x) / RATE,
    }


def run(seconds=24.0, quality=voice_peers.PCM, kinds=("echo", "white", "fan")):
    """One run: for each kind a pair with processing and one without, all
    calling at once. Returns {kind: {"on": figures, "off": figures}}."""
    v = va.voices(2)
    first, second = turn(v[0], FIRST), turn(v[1], SECOND)
    speech_db = db(np.std(v[0][:int((FIRST[1] - FIRST[0]) * RATE)]))
    pairs = []
    with RoomLan("room") as lan:
        noises = {"white": white_noise(), "fan": fan_noise()}
        for kind in kinds:
            for on in (True, False):
                tag = "%s%s" % (kind[:2], "on" if on else "off")
                if kind == "echo":
                    room = ["--virtual-echo=60:-6"]
                    a = lan.room_peer("a" + tag, first, on, room, quality)
                    b = lan.room_peer("b" + tag, second, on, room, quality)
                    a.source, b.source = first, second
                else:
                    # 10 dB below the speech, measured over its turn.
                    path = lan.noise_file(kind + ".wav", noises[kind])
                    room = ["--virtual-noise=%s:%.1f" % (path, speech_db - 10)]
                    a = lan.room_peer("a" + tag, first, on, room, quality)
                    b = lan.room_peer("b" + tag, None, on, (), quality)
                    a.source = first
                pairs.append((kind, on, a, b))
        peers = [p for _, _, a, b in pairs for p in (a, b)]
        know_each_other(peers)
        for _, _, a, b in pairs:
            call(a, b)
        time.sleep(seconds)  # the length of the recording; nothing is timed by it
        for _, _, a, b in pairs:
            hang_up(a, b)
        keep = os.environ.get("QV_ROOM_KEEP")
        out = {}
        for kind, on, a, b in pairs:
            if keep:  # the recordings, for a closer look
                os.makedirs(keep, exist_ok=True)
                for p in (a, b):
                    qv_e2e.shutil.copy(p.out, os.path.join(keep, p.nick + ".wav"))
            f = echo_figures(a, b) if kind == "echo" else noise_figures(b, a)
            out.setdefault(kind, {})["on" if on else "off"] = f
        return out


def join_conferences(pairs):
    """(owner, member) pairs, each on a network of its own: every owner opens
    a conference and its member joins it."""
    for o, m in pairs:
        know_each_other([o, m])
        o.send(":conference")
        o.expect(r"^TRAY modify icon=3 ")
        m.expect(r"^ROW~ %s icon=3 " % o.ip.replace(".", r"\."))
        m.send(":conference")
        m.expect(r"^TRAY modify icon=4 ")


def leave_conferences(pairs):
    """Every member leaves and every owner closes, both streams ended."""
    for o, m in pairs:
        m.send(":conference")
        o.send(":conference")
    for o, m in pairs:
        for p in (o, m):
            p.expect(r"^TRAY modify icon=8 ")


def conference(seconds=24.0):
    """An owner and one member in echoing rooms, once with the clean-ups and
    once without (two networks at once): what the owner hears, as
    echo_figures reads it. {"on"|"off": figures}"""
    v = va.voices(2)
    first, second = turn(v[0], FIRST), turn(v[1], SECOND)
    room = ["--virtual-echo=60:-6"]
    out = {}
    with RoomLan("confon") as lan_on, RoomLan("confoff") as lan_off:
        pairs = {}
        for tag, lan in (("on", lan_on), ("off", lan_off)):
            o = lan.room_peer("owner" + tag, first, tag == "on", room)
            m = lan.room_peer("member" + tag, second, tag == "on", room)
            o.source, m.source = first, second
            pairs[tag] = (o, m)
        join_conferences(pairs.values())
        time.sleep(seconds)
        leave_conferences(pairs.values())
        for tag, (o, m) in pairs.items():
            out[tag] = echo_figures(o, m)
    return out


def wire(seconds=12.0, quality=voice_peers.PCM):
    """The voice datagrams of two calls in echoing rooms, one with the
    clean-ups and one without, as tcpdump sees them on each caller's link:
    {"on"|"off": [(time, source, sport, dport, length), ...]}."""
    import threading
    v = va.voices(2)
    first, second = turn(v[0], FIRST), turn(v[1], SECOND)
    room = ["--virtual-echo=60:-6"]
    with RoomLan("wire") as lan:
        pairs = {}
        for on in (True, False):
            tag = "on" if on else "off"
            pairs[tag] = (lan.room_peer("a" + tag, first, on, room, quality),
                          lan.room_peer("b" + tag, second, on, room, quality))
        know_each_other([p for pair in pairs.values() for p in pair])
        for a, b in pairs.values():
            call(a, b)
        time.sleep(SKIP_SECONDS)
        seen = {}

        def watch(tag, a):
            seen[tag] = voice_peers.datagrams(a, seconds, "udp", "and", "not", "port", "2000")
        threads = [threading.Thread(target=watch, args=(tag, a)) for tag, (a, _) in pairs.items()]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for a, b in pairs.values():
            hang_up(a, b)
        return seen


def wire_summary(seen):
    lines = []
    for tag in ("on", "off"):
        d = seen.get(tag, [])
        sizes = sorted({x[4] for x in d})
        ports = sorted({(x[2], x[3]) for x in d})
        lines.append("wire %s: %d datagrams, lengths %s, ports %s" % (tag, len(d), sizes, ports))
        for src in sorted({x[1] for x in d}):
            times = [x[0] for x in d if x[1] == src]
            gaps = np.diff(times) * 1000 if len(times) > 1 else np.zeros(1)
            lines.append("  from %s: %d, every %.1f ms (sd %.1f, min %.1f, max %.1f)" % (
                src, len(times), np.mean(gaps), np.std(gaps), np.min(gaps), np.max(gaps)))
    return lines


def summary(figures):
    lines = []
    if "echo" in figures:
        on, off = figures["echo"]["on"], figures["echo"]["off"]
        erle = db(off["echo_rms"]) - db(on["echo_rms"])
        lines.append("echo: ERLE %.1f dB (own voice back at %.1f dBFS off, %.1f dBFS on); "
                     "far speech corr %.3f on, %.3f off" % (
                         erle, db(off["echo_rms"]), db(on["echo_rms"]), on["speech_corr"],
                         off["speech_corr"]))
    for kind in ("white", "fan"):
        if kind in figures:
            on, off = figures[kind]["on"], figures[kind]["off"]
            less = db(off["pause_rms"]) - db(on["pause_rms"])
            lines.append("%s noise: %.1f dB less in pauses (%.1f -> %.1f dBFS); speech corr "
                         "%.3f on, %.3f off; speech %.1f dBFS on, %.1f off" % (
                             kind, less, db(off["pause_rms"]), db(on["pause_rms"]),
                             on["speech_corr"], off["speech_corr"], db(on["speech_rms"]),
                             db(off["speech_rms"])))
    return lines


if __name__ == "__main__":
    qv_e2e.require_root()
    if sys.argv[1:2] == ["conference"]:
        for line in summary({"echo": conference()}):
            print("conference " + line, flush=True)
        sys.exit(0)
    if sys.argv[1:2] == ["wire"]:
        q = int(sys.argv[2]) if len(sys.argv) > 2 else voice_peers.PCM
        for line in wire_summary(wire(quality=q)):
            print(line, flush=True)
        sys.exit(0)
    secs = float(sys.argv[1]) if len(sys.argv) > 1 else 24.0
    quality = int(sys.argv[2]) if len(sys.argv) > 2 else voice_peers.PCM
    for line in summary(run(secs, quality)):
        print(line, flush=True)
