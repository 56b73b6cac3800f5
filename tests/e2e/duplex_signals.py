"""What the two ends say in the duplex measures, at any rate: the near
talker in turns with pauses, a far end that never pauses (two voices at
once, so every frame the near talker speaks is one of double talk), babble
of four further voices and a steady tone."""
import numpy as np

import voice_audio as va

SKIP_SECONDS = 2.0  # the canceller's first seconds, while it learns
# A filter still young slips single frames of echo during its first seconds
# after the path is believed; from here on it has settled.
SETTLED_SECONDS = 4.0
SECONDS = 20.0
NEAR_TURN = (3.5, 1.5)  # speech, then pause


def resampled(x, rate):
    if rate == va.RATE:
        return x
    return np.interp(np.arange(0, len(x), va.RATE / rate), np.arange(len(x)), x)


def looped(x, n):
    return np.resize(x, n)


class Signals:
    def __init__(self, rate, seconds=SECONDS):
        n = int(seconds * rate)
        v = [resampled(x, rate) for x in va.voices(6)]
        self.rate = rate
        speak, pause = (int(t * rate) for t in NEAR_TURN)
        self.near_period = np.zeros(speak + pause)
        self.near_period[:speak] = v[0][:speak]
        self.near = looped(self.near_period, n)
        # The far end alone, with a pause after each sentence.
        far = np.concatenate([v[1], np.zeros(rate)])
        self.far_period = far
        self.far = looped(far, n)
        both = v[1][:min(len(v[1]), len(v[2]))] + v[2][:min(len(v[1]), len(v[2]))]
        both *= np.std(v[1]) / np.std(both)
        self.far_continuous_period = both
        self.far_continuous = looped(both, n)
        babble = sum(np.roll(looped(x, n), k * rate // 3) for k, x in enumerate(v[2:]))
        level = np.std(v[0][:speak])
        self.babble = babble / np.std(babble) * level
        t = np.arange(n) / rate
        self.tone_period = 0.25 * 32767 * np.sin(2 * np.pi * 440 * t[:rate])
        self.tone = looped(self.tone_period, n)
