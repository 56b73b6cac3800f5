"""A windowed copy whose handler throws (an emoticon picture that is a
folder) keeps its event loop: it still answers a refresh, and SIGTERM still
ends it."""
import os
import shutil
import signal

import qv_e2e
from qv_e2e import Lan
from gui_test import Xvfb, start_window_copy


def throwing_handler_keeps_the_window_copy_running():
    if not shutil.which("Xvfb"):
        print("skipped: no Xvfb")
        return
    with Lan("guih") as lan:
        a = lan.peer("alice")
        gwen = lan.peer("gwen", start=False)
        # An emoticon whose picture is a folder: reading it throws.
        with open(os.path.join(gwen.appdir, "Smiles.conf"), "wb") as f:
            f.write(b"[Smile1]\r\nFile=folder.bmp\r\nMask=:folder:\r\n")
        os.makedirs(os.path.join(gwen.appdir, "Smiles", "folder.bmp"))
        with Xvfb(gwen.ns) as x:
            g = start_window_copy(gwen, x.display)
            a.expect(r"^ROW\+ %s icon=0 checked=0 gwen$" % g.ip, timeout=60)
            a.send(":check %s" % g.ip)
            for n in range(3):
                a.send(":send look :folder: %d" % n)
                a.expect(r"receive message", timeout=60)
            # The copy still answers, so its loop still runs.
            a.send(":refresh")
            a.expect(r"^ROW\+ %s icon=0 checked=0 gwen$" % g.ip, timeout=60)
            g.proc.send_signal(signal.SIGTERM)
            a.expect(r"^ROW- %s gwen$" % g.ip, timeout=60)
            assert g.proc.wait(timeout=60) == 0


if __name__ == "__main__":
    qv_e2e.main([throwing_handler_keeps_the_window_copy_running])
