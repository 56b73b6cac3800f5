"""Our windows end dark on a dark scheme: the real program under openbox with
qt6ct's "darker" colours, the main and message windows shown, and the rows at
the bottom of each client area read back from the screen. A light strip
there would be ours; the light rows openbox draws below them (its frame
handle) are outside the client area and not part of the check.
    dark_frame_test.py QUORVANE SCREEN_GRAB"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qv_desktop  # noqa: E402
from qv_desktop import Desktop, wait_for  # noqa: E402

SCHEME = "/usr/share/qt6ct/colors/darker.conf"
LIGHT = 128  # a row of this mean brightness or more reads as a light strip


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    assert magic == b"P6" and depth == b"255", "unexpected picture format"
    width, height = map(int, size.split())
    return width, height, pixels


def row_brightness(picture, left, top, width):
    screen_width, _, pixels = picture
    start = (top * screen_width + left) * 3
    row = pixels[start:start + width * 3]
    return sum(row) // len(row)


def client_rect(desk, cls):
    info = desk.run(["xwininfo", "-id", desk.window_of_class(cls)[0]])
    fields = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def story(program, grab):
    if not os.path.exists(SCHEME):
        qv_desktop.skip("qt6ct is not installed")
    with Desktop() as desk:
        desk.binary = program
        config = os.path.join(desk.env["XDG_CONFIG_HOME"], "qt6ct")
        os.makedirs(config)
        with open(os.path.join(config, "qt6ct.conf"), "w") as f:
            f.write("[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\n"
                    % SCHEME)
        desk.env["QT_QPA_PLATFORMTHEME"] = "qt6ct"
        desk.start_window_manager()
        desk.start_program()
        wait_for("the main window", lambda: desk.main_window_place() == "shown")
        main = desk.window_of_class("TQuorvaneMainForm")[0]

        def message_window():
            # Ctrl+S as a user presses it, again should the focus have been lost.
            desk.run(["xdotool", "windowactivate", "--sync", main], check=False)
            desk.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"], check=False)
            found = desk.window_of_class("TQVMessageForm")
            return found if found and desk.viewable(found[0]) else None
        wait_for("the message window", message_window)
        shot = os.path.join(desk.work, "screen.ppm")
        for cls in ("TQuorvaneMainForm", "TQVMessageForm"):
            left, top, width, height = client_rect(desk, cls)
            # The screen behind a window not yet drawn is black: read again
            # until the window's own pixels are there.
            def drawn_bottom_rows():
                desk.run([grab, shot])
                picture = read_ppm(shot)
                rows = [row_brightness(picture, left, top + height - n, width)
                        for n in (1, 2, 3)]
                return rows if max(rows) > 0 else None
            rows = wait_for(cls + " drawn", drawn_bottom_rows)
            assert max(rows) < LIGHT, "%s ends in a light strip: %s" % (cls, rows)
            print("%s: the last rows' brightness %s" % (cls, rows))
    print("ok")


if __name__ == "__main__":
    qv_desktop.enter_private_network(["openbox", "xwininfo", "xdotool", "xprop"])
    story(sys.argv[1], sys.argv[2])
