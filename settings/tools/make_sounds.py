#!/usr/bin/env python3
"""Writes the event sounds of resources/Sounds.

The chimes are synthesised here; the autoresponder message is spoken by
espeak-ng and resampled by sox to 8000 Hz, 8-bit, mono, the only format a
call in autoresponder mode carries. Every file is written with Python's wave
module, so each has the plain RIFF header (16-byte format chunk, data chunk
right after it) that the player expects.

Usage: python3 settings/tools/make_sounds.py [resources/Sounds]
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 11025


def tone(freqs, seconds, volume=0.45, attack=0.01, release=0.08):
    """A sum of sines with a short attack and an exponential release."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-t / release * 0.9)
        s = sum(math.sin(2 * math.pi * f * t) for f in freqs) / len(freqs)
        out.append(volume * env * s)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write16(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767))
                               for s in samples))


def event_sounds():
    return {
        # rising two-note chime: somebody arrived
        "Entry.wav": tone([659], 0.12, release=0.1) + tone([988], 0.25, release=0.12),
        # falling two-note chime: somebody left
        "Exit.wav": tone([988], 0.12, release=0.1) + tone([659], 0.25, release=0.12),
        # a bell-like ding: a message arrived
        "Message.wav": tone([1319, 2637], 0.45, release=0.15),
        # two short blips: the message was received
        "ReceiveMsg.wav": tone([1760], 0.07, release=0.05) + silence(0.05)
        + tone([1760], 0.07, release=0.05),
        # a telephone-like double ring
        "Ringin.wav": (tone([440, 480], 0.4, volume=0.4, release=1.0) + silence(0.2)
                       + tone([440, 480], 0.4, volume=0.4, release=1.0) + silence(0.3)),
        "Busy.wav": tone([480, 620], 0.25, release=1.0) + silence(0.25)
        + tone([480, 620], 0.25, release=1.0),
        "CreateSpeaker.wav": tone([523], 0.1) + tone([659], 0.1) + tone([784], 0.25, release=0.12),
        "DeleteSpeaker.wav": tone([784], 0.1) + tone([659], 0.1) + tone([523], 0.25, release=0.12),
    }


def autoresponder(path):
    text = "The user is away. Please send a text message, or call again later."
    with tempfile.TemporaryDirectory() as tmp:
        spoken = os.path.join(tmp, "spoken.wav")
        raw = os.path.join(tmp, "spoken.raw")
        subprocess.run(["espeak-ng", "-v", "en", "-s", "150", "-w", spoken, text], check=True)
        subprocess.run(["sox", spoken, "-t", "raw", "-r", "8000", "-b", "8", "-c", "1",
                        "-e", "unsigned-integer", raw, "norm", "-1"], check=True)
        with open(raw, "rb") as f:
            data = f.read()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(8000)
        w.writeframes(data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/Sounds"
    os.makedirs(folder, exist_ok=True)
    for name, samples in event_sounds().items():
        write16(os.path.join(folder, name), samples)
    autoresponder(os.path.join(folder, "Autoresponder.wav"))


if __name__ == "__main__":
    main()
