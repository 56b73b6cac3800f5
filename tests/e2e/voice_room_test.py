"""Echo and noise in the virtual room between whole programs: with the
microphone's clean-ups the far end hears at least 25 dB less of its own
voice and 10 dB less noise in speech pauses than without, in the same run,
and still hears the speech as it was spoken."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voice_room as vr  # noqa: E402  (skips without numpy)
from voice_room import qv_e2e  # noqa: E402


def test_echo_and_noise_with_and_without_processing():
    figures = vr.run(seconds=14.0, kinds=("echo", "white"))
    for line in vr.summary(figures):
        print("  " + line, flush=True)
    echo, noise = figures["echo"], figures["white"]
    erle = vr.db(echo["off"]["echo_rms"]) - vr.db(echo["on"]["echo_rms"])
    assert erle >= 25, "echo return loss enhancement %.1f dB" % erle
    assert echo["on"]["speech_corr"] >= 0.9, echo["on"]
    less = vr.db(noise["off"]["pause_rms"]) - vr.db(noise["on"]["pause_rms"])
    assert less >= 10, "noise in pauses only %.1f dB lower" % less
    assert noise["on"]["speech_corr"] >= 0.9, noise["on"]


if __name__ == "__main__":
    qv_e2e.main([test_echo_and_noise_with_and_without_processing])
