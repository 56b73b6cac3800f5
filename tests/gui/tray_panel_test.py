"""The tray comes and goes: the real program under openbox with a real
panel (tint2) that starts after it, is killed while the window is hidden,
comes back, and is killed again before the window is closed.
    tray_panel_test.py QUORVANE SCREEN_GRAB
With QV_SHOTS_DIR set it also saves pictures of the icon and its menu."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qv_desktop  # noqa: E402
from qv_desktop import Desktop, wait_for  # noqa: E402


def place_is(desk, place):
    return lambda: desk.main_window_place() == place


def close_main_window(desk, place):
    """Alt+F4 as a user presses it: the window manager closes the window.
    Pressed again should a busy machine have lost the focus on the way."""
    for _ in range(20):
        main = desk.window_of_class("TQuorvaneMainForm")[0]
        desk.run(["xdotool", "windowactivate", "--sync", main], check=False)
        desk.run(["xdotool", "key", "--clearmodifiers", "alt+F4"])
        try:
            return wait_for("closing to leave the window " + place, place_is(desk, place),
                            deadline=5)
        except AssertionError:
            continue
    raise AssertionError("the window never went " + place)


def save_shots(desk, grab, out):
    """The panel with our icon, and the tray menu opened on it."""
    icon = wait_for("the tray icon", desk.tray_icon)
    _, _, _, x, y, w, h = icon
    desk.run([grab, os.path.join(out, "tray-icon.png"), str(max(0, x - 150)), "560", "300", "40"])
    desk.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "3"])
    menu = wait_for("the tray menu", lambda: desk.window_of_class("QMenu") or next(
        (m for m in desk.windows() if m[2] == "Quorvane" and m[1] == 1 and m[5] > 60
         and desk.viewable(m[0])), None))
    _, _, _, mx, my, mw, mh = menu
    left, top = min(mx, x) - 10, min(my, y) - 10
    right, bottom = max(mx + mw, x + w) + 10, 600
    desk.run([grab, os.path.join(out, "tray-menu.png"), str(max(0, left)), str(max(0, top)),
              str(min(800, right) - max(0, left)), str(bottom - max(0, top))])
    desk.run(["xdotool", "key", "Escape"])


def story(program, grab):
    with Desktop() as desk:
        desk.binary = program
        desk.start_window_manager()
        # Autostart at login: the program comes before the panel.
        desk.start_program("/minimize")
        wait_for("a minimised window without a tray", place_is(desk, "minimised"))
        assert desk.tray_icon() is None
        desk.start_panel()
        wait_for("the icon in the late panel", desk.tray_icon)
        wait_for("the minimised window to go into the tray", place_is(desk, "hidden"))

        # The panel dies while the window is hidden: the window comes back.
        desk.stop("tint2", 9)
        wait_for("the window back without a tray", place_is(desk, "shown"))

        # The panel restarts: the icon comes back; closing hides to it.
        desk.start_panel()
        wait_for("the icon after the panel restarted", desk.tray_icon)
        shots = os.environ.get("QV_SHOTS_DIR")
        if shots:
            save_shots(desk, grab, shots)
        # Alt+F4 under a window manager closes the window: it goes to the tray.
        close_main_window(desk, "hidden")
        desk.run(["xdotool", "mousemove", "0", "0"])

        # Killed again, then the window is closed: minimised, never hidden.
        desk.stop("tint2", 9)
        wait_for("the window back once more", place_is(desk, "shown"))
        close_main_window(desk, "minimised")
        assert desk.procs["Quorvane"].poll() is None, "the program ended"
        print("tray came and went; the window was never lost")


if __name__ == "__main__":
    qv_desktop.enter_private_network(["openbox", "tint2", "xdotool", "xwininfo", "xprop"])
    story(sys.argv[1], sys.argv[2])
