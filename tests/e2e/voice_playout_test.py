"""Smooth playback on and off side by side: two calls at once, the callees
losing 15 % of the voice datagrams, one pair with smooth playback and one
without (as the Quality page's check box leaves it). With it, what fills a
lost block resembles the lost audio, never steps, and goes on sounding
through several lost blocks in a row; without it, a lost block is silence.
Both recordings keep to the wall clock. Judged by what was recorded, with
bounds far from what a busy machine gives."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voice_playout_measure as m  # noqa: E402
from voice_peers import qv_e2e  # noqa: E402

TALK_SECONDS = 12


def test_lost_blocks_are_concealed_only_with_smooth_playback():
    f = m.measure("loss15", TALK_SECONDS, tag="ploss")
    for smooth in (True, False):
        print("  %s: %s" % ("on " if smooth else "off", f[smooth]), flush=True)
    on, off = f[True], f[False]
    for name, x in (("on", on), ("off", off)):
        assert "error" not in x, "%s: %s" % (name, x["error"])
        assert abs(x["drift_pct"]) < 0.5, "%s: the recording drifts by %.2f %%" % (
            name, x["drift_pct"])
        assert x["largest_step"] <= x["source_step"] + 256, \
            "%s: a sample steps by %d, the source by %d at most" % (
                name, x["largest_step"], x["source_step"])
        assert x["fill_ms"] > 240, "%s: nothing was lost (%s)" % (name, x)
    # Without smoothing a lost block is silence, a block long.
    assert off["fill_correlation"] < 0.05 and off["longest_silence_ms"] >= 200, off
    # With it, what fills the gaps follows the lost audio better than
    # silence would (whose correlation is 0). The energy of the error is
    # no judge: a repetition a little out of phase can exceed silence's.
    assert on["fill_correlation"] > 0.1, on
    # And where voice was heard before a loss, the concealment goes on
    # sounding through two or three lost blocks in a row: no silence
    # longer than one block. (After a pause, the pause goes on until audio
    # comes again; no playback can know the voice came back meanwhile.)
    assert on["longest_gap_after_voice_ms"] <= 240, on


if __name__ == "__main__":
    if qv_e2e.shutil.which("nft") is None:
        print("SKIP: nft missing (scripts/deps.d/voice.txt)")
        sys.exit(qv_e2e.SKIP)
    qv_e2e.main([test_lost_blocks_are_concealed_only_with_smooth_playback])
