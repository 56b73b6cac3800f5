"""A call between two peers that play and record through real sound
servers, PulseAudio and PipeWire, each peer with a server of its own and no
option about sound: the first start plays on the system default. The
callee's ring is a stream on its server, and what each peer plays follows
what the other's microphone heard (a WAV file played into its server)."""
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qv_e2e  # noqa: E402
import sound_servers  # noqa: E402

try:
    import numpy as np
    import voice_audio as va
except ImportError:
    print("SKIP: python3-numpy is missing")
    sys.exit(qv_e2e.SKIP)

FRAME = va.RATE // 50  # envelopes in 20 ms steps


def envelope(x):
    n = len(x) // FRAME
    return np.sqrt((x[:n * FRAME].reshape(n, FRAME) ** 2).mean(axis=1))


def envelope_match(heard, spoken, seconds=3):
    """Best correlation of the envelope of a few seconds of the recording
    with the envelope of the looping speech, over pieces half a second apart
    (a block that came late shifts what follows; short pieces see past it)."""
    h, s = envelope(heard), envelope(spoken)
    loop = np.tile(s, int(np.ceil(len(h) / len(s))) + 2)
    width = seconds * 50
    best = 0.0
    for start in range(0, max(1, len(h) - width + 1), 25):
        piece = h[start:start + width]
        if len(piece) < width or np.std(piece) == 0:
            continue
        for lag in range(len(s)):
            c = np.corrcoef(piece, loop[lag:lag + width])[0, 1]
            best = max(best, c)
    return best


def start_against_later(heard, spoken):
    """The median 20 ms level of the first loop of the speech that was heard
    (about four seconds) against that of the whole loops after it, over the
    frames that hold speech (dB): the same words either way."""
    e = envelope(heard)
    loop = len(spoken) // FRAME
    first, later = e[:loop], e[loop:loop + (len(e) - loop) // loop * loop]
    floor = np.percentile(e, 99) / 30

    def level(x):
        x = x[x > floor]
        return 20 * np.log10(np.median(x)) if len(x) else -120.0
    return level(first) - level(later)


def settings(peer, nick, sounds, talk_out=None):
    # No device indexes unless given: a first start's index 0, the system
    # default.
    lines = ["[Network]", "NickType=2", "Nickname=" + nick, "",
             "[Autoresponder]", "AutoPhoneUp=FALSE", "",
             "[Sounds]", "DisableSoundMessages=" + ("FALSE" if sounds else "TRUE"),
             "SndRingin=.\\Sounds\\Ringin.wav", "",
             # The microphone's clean-ups as a first start has them: both
             # sides speak all the time and no echo path exists.
             "[AudioQuality]", "EchoCancellation=TRUE", "NoiseSuppression=TRUE",
             "AutomaticGain=TRUE", ""]
    if talk_out is not None:
        lines += ["[SoundDevices]", "TalkOutSoundDevice=%d" % talk_out, ""]
    with open(os.path.join(peer.appdir, "Quorvane.conf"), "wb") as f:
        f.write("\r\n".join(lines).encode("cp1251"))


def peers_on_servers(lan, kind, servers, voices, extra_args=(), bob_talk_out=None):
    """alice and bob, each with a server of its own whose microphone speaks
    its voice; bob's ring sounds. bob_talk_out(server) may give the index
    of the output bob's calls play on, once his server runs."""
    lack = sound_servers.missing(kind)
    if lack:
        raise AssertionError("%s is not installed (scripts/deps.d/audio.txt): %s" % (kind, lack))
    a = lan.peer("alice", start=False)
    b = lan.peer("bob", start=False)
    for p, sounds, voice in ((a, False, voices[0]), (b, True, voices[1])):
        server = sound_servers.SoundServer(kind, p).start()
        servers.append(server)
        out = bob_talk_out(server) if bob_talk_out and p is b else None
        p.write_settings = (lambda peer, s, o: lambda n: settings(peer, n, s, o))(p, sounds, out)
        mic = os.path.join(p.home, "voice.wav")
        va.write_wav(mic, np.tile(voice, 15))  # a minute of speech
        server.play_into_mic(mic)
    for p in (a, b):
        p.start(extra_args)
    a.expect(r"^ROW\+ %s .* bob$" % re.escape(b.ip))
    return a, b


def sink_inputs(server):
    """The properties of every stream that plays on the server, one dict each."""
    streams = []
    for block in server.pactl("list", "sink-inputs").split("Sink Input #")[1:]:
        streams.append(dict(re.findall(r'^\s*([\w.]+) = "([^"]*)"', block, re.M)))
    return streams


def ours(server, role):
    return [p for p in sink_inputs(server)
            if p.get("application.name") == "Quorvane" and p.get("media.role") == role]


def wait_for(what, condition):
    deadline = time.monotonic() + 30
    while not condition():
        assert time.monotonic() < deadline, what
        time.sleep(0.2)


def ring_and_answer(a, b, sb, roles=False):
    """A call from alice to bob; with `roles`, the ring's stream must carry
    the role of an event sound."""
    a.send(":talk bob")
    b.expect(r"^STATUS Call alice ")
    # The ring plays on the callee's default device, through its server.
    wait_for("no ring stream on bob's server: %s" % (sb.streams(),),
             (lambda: ours(sb, "event")) if roles else
             (lambda: any("Quorvane" in s for s in sb.streams())))
    b.send(":talk")
    a.expect(r"^STATUS Talk with bob ")


def hang_up(a, b):
    a.send(":talk")
    for p in (a, b):
        p.expect(r"^TRAY modify icon=8 ")


def stop_recorders(recorders):
    for r in recorders:
        r.send_signal(signal.SIGINT)
        r.wait(timeout=30)


def call_case(kind, extra_args=()):
    voices = va.voices(2)  # alice speaks the sample, bob the sample backwards
    with qv_e2e.Lan("snd-" + kind[:5]) as lan:
        servers = []
        try:
            a, b = peers_on_servers(lan, kind, servers, voices, extra_args)
            sa, sb = servers
            ring_and_answer(a, b, sb)
            raws = [os.path.join(p.home, "heard.raw") for p in (a, b)]
            recorders = [s.record_speaker(r) for s, r in zip(servers, raws)]
            time.sleep(10)  # some seconds of speech; nothing is timed
            stop_recorders(recorders)
            hang_up(a, b)
            for listener, raw, speaker, other in ((b, raws[1], voices[0], voices[1]),
                                                  (a, raws[0], voices[1], voices[0])):
                heard = va.active(np.fromfile(raw, dtype="<i2").astype(np.float64))
                score, own = envelope_match(heard, speaker), envelope_match(heard, other)
                start = start_against_later(heard, speaker)
                print("  %s%s: %s hears the other at %.3f (its own voice %.3f) over %.1fs, "
                      "its first loop %+.1f dB against later" % (
                          kind, " ".join([""] + list(extra_args)), listener.nick, score, own,
                          len(heard) / va.RATE, start), flush=True)
                assert score >= 0.9 and score > own + 0.2, (listener.nick, score, own)
                # The same words, so only the processing and a late block
                # move it, by a dB or two either way.
                assert start >= -3, (listener.nick, "the first seconds are quieter", start)
        finally:
            for s in servers:
                s.stop()


FULL_SCALE = 32000
BURST = va.RATE * 2 // 1000  # 2 ms


def longest_full_scale_run(x):
    """The longest run of samples at full scale, and where it starts."""
    loud = np.concatenate(([False], np.abs(x) >= FULL_SCALE, [False]))
    edges = np.flatnonzero(np.diff(loud.astype(np.int8)))
    starts, ends = edges[::2], edges[1::2]
    if len(starts) == 0:
        return 0, 0
    k = int(np.argmax(ends - starts))
    return int(ends[k] - starts[k]), int(starts[k])


def noise_case(kind, backend, calls=3, roles=False):
    """Calls rung, answered, talked and hung up, with both speakers recorded
    from before the first ring to after the last hang-up: a server that
    filled a gap of ours with full scale would show as a run of it. The
    speech itself stays far below full scale."""
    voices = [v * 0.5 for v in va.voices(2)]
    with qv_e2e.Lan("fs-%s-%s" % (kind[:4], backend[:4])) as lan:
        servers = []
        try:
            a, b = peers_on_servers(lan, kind, servers, voices, ["--audio=" + backend])
            sa, sb = servers
            raws = [os.path.join(p.home, "speaker.raw") for p in (a, b)]
            recorders = [s.record_speaker(r) for s, r in zip(servers, raws)]
            for _ in range(calls):
                ring_and_answer(a, b, sb, roles)
                if roles:
                    # A call is a phone call to the server, with our name and icon.
                    for server, nick in ((sa, "alice"), (sb, "bob")):
                        wait_for("no phone stream on %s's server: %s" % (
                            nick, sink_inputs(server)), lambda: ours(server, "phone"))
                        icons = [p.get("application.icon_name") for p in ours(server, "phone")]
                        assert "io.github.quorvane.Quorvane" in icons, icons
                time.sleep(3)  # some speech; nothing is timed
                hang_up(a, b)
            time.sleep(1)  # what follows a hang-up is recorded too
            stop_recorders(recorders)
            for peer, raw in zip((a, b), raws):
                x = np.fromfile(raw, dtype="<i2").astype(np.float64)
                run, at = longest_full_scale_run(x)
                voiced = float(np.sqrt(np.mean(x ** 2))) if len(x) else 0.0
                print("  %s/%s: %s's speaker: %.1fs recorded, rms %.0f, longest full-scale run "
                      "%d samples at %.3fs" % (kind, backend, peer.nick, len(x) / va.RATE, voiced,
                                               run, at / va.RATE), flush=True)
                assert voiced > 100, "%s heard nothing: the calls carried no voice" % peer.nick
                assert run < BURST, "%s's speaker played %.1f ms of full scale at %.3fs" % (
                    peer.nick, run * 1000 / va.RATE, at / va.RATE)
        finally:
            for s in servers:
                s.stop()


def sink_of_phone(server):
    """The name of the sink bob's call plays on, or None."""
    names = dict(re.findall(r"^(\d+)\s+(\S+)", server.pactl("list", "short", "sinks"), re.M))
    for block in server.pactl("list", "sink-inputs").split("Sink Input #")[1:]:
        if 'media.role = "phone"' in block and 'application.name = "Quorvane"' in block:
            m = re.search(r"^\s*Sink: (\d+)", block, re.M)
            return names.get(m.group(1)) if m else None
    return None


def moved_call_case(kind):
    """bob's calls play on a headset; it is unplugged during a call, and
    the call goes on on the default device."""
    voices = va.voices(2)
    module = {}

    def headset(server):
        module["id"] = server.pactl("load-module", "module-null-sink", "sink_name=headset",
                                    "sink_properties=device.description=Headset").strip()
        # The program's list: "System default", then the sinks in the
        # server's order.
        sinks = re.findall(r"^\d+\s+(\S+)", server.pactl("list", "short", "sinks"), re.M)
        return 1 + sinks.index("headset")

    with qv_e2e.Lan("mv-" + kind[:4]) as lan:
        servers = []
        try:
            a, b = peers_on_servers(lan, kind, servers, voices, bob_talk_out=headset)
            sa, sb = servers
            raw = os.path.join(b.home, "speaker.raw")
            recorder = sb.record_speaker(raw)
            ring_and_answer(a, b, sb)
            wait_for("bob's call is not on the headset: %s" % sink_inputs(sb),
                     lambda: sink_of_phone(sb) == "headset")
            time.sleep(2)  # some speech on the headset; nothing is timed
            sb.pactl("unload-module", module["id"])
            wait_for("bob's call did not move to the default: %s" % sink_inputs(sb),
                     lambda: sink_of_phone(sb) == "speaker")
            moved = time.monotonic()
            time.sleep(5)  # the call goes on, now on the speaker
            assert sink_of_phone(sb) == "speaker"
            stop_recorders([recorder])
            hang_up(a, b)
            x = np.fromfile(raw, dtype="<i2").astype(np.float64)
            # What the speaker heard over the last seconds of the call: alice.
            tail = va.active(x[-int(4 * va.RATE):])
            score = envelope_match(tail, voices[0])
            print("  %s: after the move bob hears alice at %.3f over %.1fs (%.1fs after it)" % (
                kind, score, len(tail) / va.RATE, time.monotonic() - moved), flush=True)
            assert score >= 0.8, score
        finally:
            for s in servers:
                s.stop()


def test_call_moves_to_the_default_when_its_headset_goes():
    moved_call_case("pipewire")
    moved_call_case("pulseaudio")


def test_call_through_pulseaudio():
    call_case("pulseaudio")


def test_call_through_pipewire():
    call_case("pipewire")


def test_no_full_scale_through_pipewire_on_alsa():
    noise_case("pipewire", "alsa")


def test_no_full_scale_through_pipewire_natively():
    noise_case("pipewire", "pulse", roles=True)


def test_call_through_pipewire_on_alsa():
    call_case("pipewire", ["--audio=alsa"])


if __name__ == "__main__":
    qv_e2e.main([test_call_through_pulseaudio, test_call_through_pipewire,
                 test_call_through_pipewire_on_alsa, test_no_full_scale_through_pipewire_on_alsa,
                 test_no_full_scale_through_pipewire_natively,
                 test_call_moves_to_the_default_when_its_headset_goes])
