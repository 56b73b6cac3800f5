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


def settings(peer, nick, sounds):
    # No device indexes: a first start's index 0, the system default.
    lines = ["[Network]", "NickType=2", "Nickname=" + nick, "",
             "[Autoresponder]", "AutoPhoneUp=FALSE", "",
             "[Sounds]", "DisableSoundMessages=" + ("FALSE" if sounds else "TRUE"),
             "SndRingin=.\\Sounds\\Ringin.wav", "",
             # The microphone's clean-ups as a first start has them: both
             # sides speak all the time and no echo path exists.
             "[AudioQuality]", "EchoCancellation=TRUE", "NoiseSuppression=TRUE",
             "AutomaticGain=TRUE", ""]
    with open(os.path.join(peer.appdir, "Quorvane.conf"), "wb") as f:
        f.write("\r\n".join(lines).encode("cp1251"))


def call_case(kind):
    lack = sound_servers.missing(kind)
    if lack:
        raise AssertionError("%s is not installed (scripts/deps.d/audio.txt): %s" % (kind, lack))
    voices = va.voices(2)  # alice speaks the sample, bob the sample backwards
    with qv_e2e.Lan("snd-" + kind[:5]) as lan:
        servers = []
        try:
            a = lan.peer("alice", start=False)
            b = lan.peer("bob", start=False)
            for p, sounds, voice in ((a, False, voices[0]), (b, True, voices[1])):
                server = sound_servers.SoundServer(kind, p).start()
                servers.append(server)
                p.write_settings = (lambda peer, s: lambda n: settings(peer, n, s))(p, sounds)
                mic = os.path.join(p.home, "voice.wav")
                va.write_wav(mic, np.tile(voice, 15))  # a minute of speech
                server.play_into_mic(mic)
            sa, sb = servers
            for p in (a, b):
                p.start()
            a.expect(r"^ROW\+ %s .* bob$" % re.escape(b.ip))
            a.send(":talk bob")
            b.expect(r"^STATUS Call alice ")
            # The ring plays on the callee's default device, through its server.
            deadline = time.monotonic() + 30
            while not any("Quorvane" in s for s in sb.streams()):
                assert time.monotonic() < deadline, "no ring stream on bob's server: %s" % (
                    sb.streams(),)
                time.sleep(0.2)
            b.send(":talk")
            a.expect(r"^STATUS Talk with bob ")
            raws = [os.path.join(p.home, "heard.raw") for p in (a, b)]
            recorders = [s.record_speaker(r) for s, r in zip(servers, raws)]
            time.sleep(10)  # some seconds of speech; nothing is timed
            for r in recorders:
                r.send_signal(signal.SIGINT)
                r.wait(timeout=30)
            a.send(":talk")
            b.expect(r"^TRAY modify icon=8 ")
            for listener, raw, speaker, other in ((b, raws[1], voices[0], voices[1]),
                                                  (a, raws[0], voices[1], voices[0])):
                heard = va.active(np.fromfile(raw, dtype="<i2").astype(np.float64))
                score, own = envelope_match(heard, speaker), envelope_match(heard, other)
                start = start_against_later(heard, speaker)
                print("  %s: %s hears the other at %.3f (its own voice %.3f) over %.1fs, "
                      "its first loop %+.1f dB against later" % (
                          kind, listener.nick, score, own, len(heard) / va.RATE, start),
                      flush=True)
                assert score >= 0.9 and score > own + 0.2, (listener.nick, score, own)
                # The same words, so only the processing and a late block
                # move it, by a dB or two either way.
                assert start >= -3, (listener.nick, "the first seconds are quieter", start)
        finally:
            for s in servers:
                s.stop()


def test_call_through_pulseaudio():
    call_case("pulseaudio")


def test_call_through_pipewire():
    call_case("pipewire")


if __name__ == "__main__":
    qv_e2e.main([test_call_through_pulseaudio, test_call_through_pipewire])
