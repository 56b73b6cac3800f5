// Finds the windows of a running copy of Quorvane on an X11 display and brings
// the right one to the front. Used by a second start (to wake the first copy)
// and by the hot key library (Ctrl+Alt+N), which compiles this same file.
//
// The program's windows are recognised by their title and by the class part
// (the second string) of WM_CLASS:
//   main window       title begins with "Quorvane", class "TQuorvaneMainForm"
//   application       title begins with "Quorvane", class "TApplication"
//   About box         title "About",                class "TQVAboutBox"
//   options dialog    any title,                    class "TQVOptionsForm"
// A window of another program whose title begins with "Quorvane" is ignored.
//
// Bringing forward: an iconic or hidden (withdrawn) application window is
// restored; then the About box comes forward if one is shown, else the options
// dialog if it is shown, else the main window (restored first when it is
// iconic or hidden in the tray). With a window manager running the request
// goes through its active-window protocol; without one the window is raised
// and given the keyboard focus directly.
//
// An iconic window is restored by mapping it. A hidden one belongs to its
// program, which alone knows how to show it again (a toolkit that did not map
// a window itself will not paint it): it gets a client message of type
// RestoreRequestAtom and must show, raise and activate the window itself;
// once it is mapped (within a second) it is activated from here as well.
//
// Typical use at a second start:
//     if (TX11WindowFinder::RaiseFirstCopy()) ...  // then exit 0
// Without an X11 display (terminal, Wayland-only) every call returns false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

struct TX11TopWindow {
    std::uint32_t Id = 0;    // the client window (title and class live here)
    std::uint32_t Frame = 0; // its top-level ancestor: the manager's frame, or Id itself
    std::string Title;
    std::string Class;
    bool Viewable = false; // mapped on screen
    bool Iconic = false;   // minimised by the window manager
    bool Shown() const { return Viewable || Iconic; }
};

class TX11WindowFinder {
public:
    // The client message a hidden window receives when it should come back.
    static constexpr const char* RestoreRequestAtom = "_QV_RESTORE_WINDOW";

    enum class TRole { NotOurs, Main, Application, About, Options };

    // The windows picked from a walk: null where none was found.
    struct TChoice {
        const TX11TopWindow* Application = nullptr;
        const TX11TopWindow* Main = nullptr;
        const TX11TopWindow* About = nullptr;
        const TX11TopWindow* Options = nullptr;
        // The window to bring to the front, by the rule above.
        const TX11TopWindow* Front() const;
    };

    static TRole RoleOf(const std::string& title, const std::string& windowClass);
    // The class part of a WM_CLASS value ("instance\0class\0"), which any
    // program may have set to anything; cut to the length the rules read.
    static std::string ClassOfWmClass(const std::string& value);
    // `topDown` lists the windows from the top of the stack; the last match of
    // each role wins.
    static TChoice Choose(const std::vector<TX11TopWindow>& topDown);

    // Connects to `display` (null: $DISPLAY). Connected() tells whether it worked.
    explicit TX11WindowFinder(const char* display = nullptr);
    ~TX11WindowFinder();
    TX11WindowFinder(const TX11WindowFinder&) = delete;
    TX11WindowFinder& operator=(const TX11WindowFinder&) = delete;

    bool Connected() const { return Conn != nullptr; }
    // Every top-level client window, from the top of the stack down.
    std::vector<TX11TopWindow> TopLevelWindows();
    // True when an EWMH window manager runs on the screen.
    bool WindowManagerRuns();
    // The window holding the keyboard focus (0 when none).
    std::uint32_t FocusWindow();
    // Walks, chooses and brings forward; false when no program window exists.
    bool BringProgramToFront();

    // One-shot form for the second start: connect to $DISPLAY and bring forward.
    static bool RaiseFirstCopy();

private:
    struct TAtoms;
    xcb_connection_t* Conn = nullptr;
    std::uint32_t Root = 0;
    std::unique_ptr<TAtoms> Atoms;

    std::uint32_t Atom(const char* name);
    std::vector<std::uint32_t> Children(std::uint32_t window);
    std::uint32_t WindowProperty(std::uint32_t window, std::uint32_t property);
    std::vector<std::uint32_t> ClientsOf(const std::vector<std::uint32_t>& frames);
    std::vector<TX11TopWindow> Describe(const std::vector<std::uint32_t>& frames);
    // False when the window's program was asked to show it itself.
    bool Restore(const TX11TopWindow& window);
    bool WaitUntilMapped(std::uint32_t window);
    void Activate(const TX11TopWindow& window, bool managed);
    void Sync();
};
