/*
 * Picks one program's windows out of all top-level windows on an X11 screen and brings one of them
 * forward. BringProgramToFront drives it: TopLevelWindows lists the root's children, ClientsOf
 * finds the client inside each frame, Describe reads title, class and state, Choose sorts them
 * into roles, and Restore, WaitUntilMapped and Activate act on the result. The constructor sets
 * Conn, Root and Atoms together, so the public calls that need the server test Conn alone. Without
 * QV_HAVE_XCB the same interface is built from stubs that find nothing.
 */
#include "platform/TX11WindowFinder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#ifdef QV_HAVE_XCB
#include <poll.h>
#include <xcb/xcb.h>
#endif

namespace {

// Window texts longer than this are cut; the rules only look at the start.
constexpr std::uint32_t MaxTextBytes = 299;
// Frames of reparenting window managers nest the client a few levels down.
constexpr int MaxFrameDepth = 3;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

// The class decides the role and the title confirms it, except for the options dialog, whose title
// is not read. "Quorvane 2" with class "TApplication" gives Application; the same title with an
// unlisted class ends as NotOurs.
TX11WindowFinder::TRole TX11WindowFinder::RoleOf(const std::string& title,
                                                 const std::string& windowClass) {
    if (windowClass == "TQVOptionsForm")
        return TRole::Options;
    if (windowClass == "TQVAboutBox" && title == "About")
        return TRole::About;
    if (StartsWith(title, "Quorvane")) {
        if (windowClass == "TQuorvaneMainForm")
            return TRole::Main;
        if (windowClass == "TApplication")
            return TRole::Application;
    }
    return TRole::NotOurs;
}

std::string TX11WindowFinder::ClassOfWmClass(const std::string& value) {
    // In "app\0TApplication\0" split is 3 and the second zero is at 16, so the result is the 12
    // characters starting at 4. Without a zero there is no class part.
    std::size_t split = value.find('\0');
    if (split == std::string::npos)
        return {};
    // If the closing zero is missing, find returns npos, the largest size value, and min falls
    // back to the end. With nothing after the first zero, split + 1 equals the size, which substr
    // accepts, giving an empty class.
    std::size_t end = std::min(value.find('\0', split + 1), value.size());
    return value.substr(split + 1, std::min<std::size_t>(end - split - 1, MaxTextBytes));
}

// The result points into topDown, so that vector must outlive the choice and must not be changed
// meanwhile. A later match overwrites an earlier one: of two main windows, the one lower in the
// stack is kept.
TX11WindowFinder::TChoice TX11WindowFinder::Choose(const std::vector<TX11TopWindow>& topDown) {
    TChoice choice;
    for (const TX11TopWindow& window : topDown) {
        switch (RoleOf(window.Title, window.Class)) {
        case TRole::Main:
            choice.Main = &window;
            break;
        case TRole::Application:
            choice.Application = &window;
            break;
        case TRole::About:
            choice.About = &window;
            break;
        case TRole::Options:
            choice.Options = &window;
            break;
        case TRole::NotOurs:
            break;
        }
    }
    return choice;
}

const TX11TopWindow* TX11WindowFinder::TChoice::Front() const {
    // A closed About box or options dialog may keep its (unmapped) window on
    // X11; bringing that back would reopen a window the user closed.
    if (About != nullptr && About->Shown())
        return About;
    if (Options != nullptr && Options->Shown())
        return Options;
    // Main is returned without a test of Shown(), so the caller may receive a hidden window and
    // must restore it before activating.
    return Main;
}

bool TX11WindowFinder::RaiseFirstCopy() {
    TX11WindowFinder finder;
    return finder.Connected() && finder.BringProgramToFront();
}

#ifndef QV_HAVE_XCB

// The unique_ptr member needs a complete TAtoms where it is destroyed, so this build defines one
// too. Conn keeps its null default and Connected() stays false.
struct TX11WindowFinder::TAtoms {};
TX11WindowFinder::TX11WindowFinder(const char*) {}
TX11WindowFinder::~TX11WindowFinder() = default;
std::vector<TX11TopWindow> TX11WindowFinder::TopLevelWindows() {
    return {};
}
bool TX11WindowFinder::WindowManagerRuns() {
    return false;
}
std::uint32_t TX11WindowFinder::FocusWindow() {
    return 0;
}
bool TX11WindowFinder::BringProgramToFront() {
    return false;
}

#else

namespace {

template <typename T> struct TFreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using TReply = std::unique_ptr<T, TFreeReply<T>>;

constexpr std::uint32_t WmStateIconic = 3;
// How long a hidden window's program may take to show it again; a program
// that hangs must not keep a second start (or the hot key) waiting.
constexpr auto MapWait = std::chrono::milliseconds(1000);
// Source indication "pager": asks the manager to honour the request even
// though it comes from outside the window's own program.
constexpr std::uint32_t ActiveWindowFromPager = 2;

} // namespace

struct TX11WindowFinder::TAtoms {
    std::uint32_t WmState = 0;
    std::uint32_t NetWmName = 0;
    std::uint32_t NetActiveWindow = 0;
    std::uint32_t NetSupportingWmCheck = 0;
    std::uint32_t RestoreRequest = 0;
};

TX11WindowFinder::TX11WindowFinder(const char* display) {
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even on failure, and that object must be released as well.
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // The number comes from the display string: ":0.1" gives 1, so the loop steps once. The rem
    // test stops it if the server has fewer screens.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(conn);
        return;
    }
    // Atom() uses Conn, so Conn is set before the lookups. From here on a non-null Conn implies a
    // valid Root and an existing Atoms, which the other methods rely on.
    Conn = conn;
    Root = it.data->root;
    Atoms = std::make_unique<TAtoms>();
    Atoms->WmState = Atom("WM_STATE");
    Atoms->NetWmName = Atom("_NET_WM_NAME");
    Atoms->NetActiveWindow = Atom("_NET_ACTIVE_WINDOW");
    Atoms->NetSupportingWmCheck = Atom("_NET_SUPPORTING_WM_CHECK");
    Atoms->RestoreRequest = Atom(RestoreRequestAtom);
}

TX11WindowFinder::~TX11WindowFinder() {
    if (Conn != nullptr)
        xcb_disconnect(Conn);
}

std::uint32_t TX11WindowFinder::Atom(const char* name) {
    // The 0 lets the server create a name that does not exist yet, so RestoreRequest is usable
    // whichever side looks it up first.
    auto cookie = xcb_intern_atom(Conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(Conn, cookie, nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

namespace {

// Other programs set these properties, so anything but 8-bit data is refused. A missing property
// has format 0 and a failed request gives null; both yield an empty string. Using the stored
// length keeps the zeros inside WM_CLASS, which ClassOfWmClass needs.
std::string TextOf(xcb_get_property_reply_t* reply, std::uint32_t maxBytes) {
    if (reply == nullptr || reply->format != 8)
        return {};
    const char* value = static_cast<const char*>(xcb_get_property_value(reply));
    auto length = static_cast<std::uint32_t>(xcb_get_property_value_length(reply));
    return std::string(value, std::min(length, maxBytes));
}

// Requests are sent for all windows first and the replies read afterwards,
// so a walk costs a few round trips, not a few per window.
template <typename Cookie, typename Send>
std::vector<Cookie> SendAll(const std::vector<std::uint32_t>& windows, Send send) {
    std::vector<Cookie> cookies;
    cookies.reserve(windows.size());
    for (std::uint32_t window : windows)
        cookies.push_back(send(window));
    return cookies;
}

} // namespace

std::vector<std::uint32_t> TX11WindowFinder::Children(std::uint32_t window) {
    TReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(Conn, xcb_query_tree(Conn, window), nullptr));
    if (!reply)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(reply.get());
    return {first, first + xcb_query_tree_children_length(reply.get())};
}

std::uint32_t TX11WindowFinder::WindowProperty(std::uint32_t window, std::uint32_t property) {
    // Asks for one 32-bit item of type WINDOW. For a property of another type the server sends no
    // value, so the length test below guards the read. A window that has vanished gives a null
    // reply and thus 0.
    auto cookie = xcb_get_property(Conn, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(Conn, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::vector<std::uint32_t> TX11WindowFinder::ClientsOf(const std::vector<std::uint32_t>& frames) {
    // A managed client carries WM_STATE; look for it below each manager's
    // frame, level by level. Unmanaged windows are their own client.
    std::vector<std::uint32_t> clients(frames.size(), 0);
    // owner[k] is the index of the frame that level[k] descends from, so the two lists must change
    // together. A 0 in clients marks a frame whose client has not been found yet.
    std::vector<std::size_t> owner(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        owner[i] = i;
    std::vector<std::uint32_t> level = frames;
    // Depth 0 tests the frames themselves, which finds clients that have no frame; depths 1 to 3
    // test their descendants.
    for (int depth = 0; depth <= MaxFrameDepth && !level.empty(); ++depth) {
        // A length of 0 transfers no data. The reply's type alone tells whether the property
        // exists, as it is NONE when missing.
        auto states = SendAll<xcb_get_property_cookie_t>(level, [this](std::uint32_t w) {
            return xcb_get_property(Conn, 0, w, Atoms->WmState, XCB_ATOM_ANY, 0, 0);
        });
        for (std::size_t k = 0; k < level.size(); ++k) {
            TReply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(Conn, states[k], nullptr));
            if (reply && reply->type != XCB_ATOM_NONE && clients[owner[k]] == 0)
                clients[owner[k]] = level[k];
        }
        std::vector<std::uint32_t> searched;
        std::vector<std::size_t> searchedOwner;
        // This waits until the whole level has been checked, so a frame whose client was found at
        // any position is dropped with all its branches. At depth 3 nothing is collected, which
        // leaves next empty and ends the search.
        for (std::size_t k = 0; k < level.size(); ++k)
            if (clients[owner[k]] == 0 && depth < MaxFrameDepth) {
                searched.push_back(level[k]);
                searchedOwner.push_back(owner[k]);
            }
        auto trees = SendAll<xcb_query_tree_cookie_t>(
            searched, [this](std::uint32_t w) { return xcb_query_tree(Conn, w); });
        std::vector<std::uint32_t> next;
        std::vector<std::size_t> nextOwner;
        for (std::size_t k = 0; k < searched.size(); ++k) {
            TReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(Conn, trees[k], nullptr));
            if (!reply)
                continue;
            const xcb_window_t* child = xcb_query_tree_children(reply.get());
            for (int c = 0; c < xcb_query_tree_children_length(reply.get()); ++c) {
                next.push_back(child[c]);
                nextOwner.push_back(searchedOwner[k]);
            }
        }
        level = std::move(next);
        owner = std::move(nextOwner);
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (clients[i] == 0)
            clients[i] = frames[i];
    return clients;
}

std::vector<TX11TopWindow> TX11WindowFinder::Describe(const std::vector<std::uint32_t>& frames) {
    std::vector<std::uint32_t> clients = ClientsOf(frames);
    // The protocol counts lengths in units of four bytes, rounded up here: 299 bytes become 75
    // units, which is 300 bytes, and TextOf cuts the extra one.
    auto property = [this](std::uint32_t atom, std::uint32_t type, std::uint32_t bytes) {
        return [this, atom, type, bytes](std::uint32_t w) {
            return xcb_get_property(Conn, 0, w, atom, type, 0, (bytes + 3) / 4);
        };
    };
    auto netNames = SendAll<xcb_get_property_cookie_t>(
        clients, property(Atoms->NetWmName, XCB_ATOM_ANY, MaxTextBytes));
    auto names = SendAll<xcb_get_property_cookie_t>(
        clients, property(XCB_ATOM_WM_NAME, XCB_ATOM_ANY, MaxTextBytes));
    auto classes = SendAll<xcb_get_property_cookie_t>(
        clients, property(XCB_ATOM_WM_CLASS, XCB_ATOM_ANY, 2 * MaxTextBytes + 2));
    auto states =
        SendAll<xcb_get_property_cookie_t>(clients, property(Atoms->WmState, Atoms->WmState, 4));
    auto attributes = SendAll<xcb_get_window_attributes_cookie_t>(
        clients, [this](std::uint32_t w) { return xcb_get_window_attributes(Conn, w); });

    std::vector<TX11TopWindow> windows(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        TX11TopWindow& window = windows[i];
        window.Frame = frames[i];
        window.Id = clients[i];
        TReply<xcb_get_property_reply_t> netName(
            xcb_get_property_reply(Conn, netNames[i], nullptr));
        TReply<xcb_get_property_reply_t> name(xcb_get_property_reply(Conn, names[i], nullptr));
        window.Title = TextOf(netName.get(), MaxTextBytes);
        if (window.Title.empty())
            window.Title = TextOf(name.get(), MaxTextBytes);
        TReply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(Conn, classes[i], nullptr));
        window.Class = ClassOfWmClass(TextOf(wmClass.get(), 2 * MaxTextBytes + 2));
        TReply<xcb_get_property_reply_t> state(xcb_get_property_reply(Conn, states[i], nullptr));
        // The first value of WM_STATE is the state. If the property is missing or malformed Iconic
        // stays false, and a window that is not viewable then counts as hidden.
        if (state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4)
            window.Iconic = *static_cast<const std::uint32_t*>(
                                xcb_get_property_value(state.get())) == WmStateIconic;
        TReply<xcb_get_window_attributes_reply_t> attribute(
            xcb_get_window_attributes_reply(Conn, attributes[i], nullptr));
        window.Viewable = attribute && attribute->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    return windows;
}

std::vector<TX11TopWindow> TX11WindowFinder::TopLevelWindows() {
    if (Conn == nullptr)
        return {};
    std::vector<std::uint32_t> topDown = Children(Root);
    // The server lists children from the bottom of the stack up.
    std::reverse(topDown.begin(), topDown.end());
    return Describe(topDown);
}

bool TX11WindowFinder::WindowManagerRuns() {
    if (Conn == nullptr)
        return false;
    // The check window must exist and point at itself; a stale property
    // left by a manager that died points nowhere.
    std::uint32_t check = WindowProperty(Root, Atoms->NetSupportingWmCheck);
    return check != 0 && WindowProperty(check, Atoms->NetSupportingWmCheck) == check;
}

std::uint32_t TX11WindowFinder::FocusWindow() {
    if (Conn == nullptr)
        return 0;
    TReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr));
    return reply ? reply->focus : 0;
}

// True means the caller may activate at once; after false it has to run WaitUntilMapped first. The
// requests are only queued here and leave with the next call that waits for a reply.
bool TX11WindowFinder::Restore(const TX11TopWindow& window) {
    if (window.Viewable)
        return true;
    if (window.Iconic) {
        // Mapping an iconic window is the request to show it normally.
        xcb_map_window(Conn, window.Id);
        return true;
    }
    // Sent with no event mask, the message goes to the window's own program.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.Id;
    event.type = Atoms->RestoreRequest;
    event.data.data32[0] = XCB_CURRENT_TIME;
    xcb_send_event(Conn, 0, window.Id, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    return false;
}

bool TX11WindowFinder::WaitUntilMapped(std::uint32_t window) {
    // An event mask is kept per client, so this does not disturb the selection made by the
    // window's own program.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(Conn, window, XCB_CW_EVENT_MASK, &mask);
    // Asked after selecting the events, so a map in between is not missed.
    TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(Conn, xcb_get_window_attributes(Conn, window), nullptr));
    if (!attributes)
        return false;
    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        return true;
    auto deadline = std::chrono::steady_clock::now() + MapWait;
    for (;;) {
        // The queue is emptied before sleeping: xcb may have read the event from the socket while
        // fetching the reply above, and poll would then not wake for it.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(Conn)) {
            TReply<xcb_generic_event_t> event(raw);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(raw)->window == window)
                return true;
        }
        // Recomputed on each pass, so unrelated events or an interrupted poll cannot stretch the
        // wait beyond MapWait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(Conn))
            return false;
        pollfd connection{xcb_get_file_descriptor(Conn), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}

// With a manager, the message goes to the root window, where the manager listens, and names the
// client in event.window. Without one, stacking works among siblings, so the top-level Frame is
// raised, while the focus goes to the client itself.
void TX11WindowFinder::Activate(const TX11TopWindow& window, bool managed) {
    if (managed) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window.Id;
        event.type = Atoms->NetActiveWindow;
        event.data.data32[0] = ActiveWindowFromPager;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(Conn, 0, Root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        return;
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(Conn, window.Frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The server refuses the focus to a window that is not viewable, which is why a hidden window
    // must be waited for before this call.
    xcb_set_input_focus(Conn, XCB_INPUT_FOCUS_PARENT, window.Id, XCB_CURRENT_TIME);
}

void TX11WindowFinder::Sync() {
    // A round trip: when it returns the server has carried out every request.
    TReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr));
}

bool TX11WindowFinder::BringProgramToFront() {
    if (Conn == nullptr)
        return false;
    std::vector<TX11TopWindow> windows = TopLevelWindows();
    TChoice choice = Choose(windows);
    const TX11TopWindow* front = choice.Front();
    if (front == nullptr && choice.Application == nullptr)
        return false;
    bool managed = WindowManagerRuns();
    if (choice.Application != nullptr)
        Restore(*choice.Application);
    // The wait runs only if Restore returned false. When it times out the window is not activated,
    // yet the result is still true, because it reports that a window was found.
    if (front != nullptr) {
        // A window its program is asked to show can only be activated once
        // it is mapped. Its program activates it too, but a window manager
        // that guards against focus stealing may refuse that request, made
        // with the program's own (old) user time.
        if (Restore(*front) || WaitUntilMapped(front->Id))
            Activate(*front, managed);
    }
    // Requests still in xcb's buffer would be lost if the connection closed now, as it does in
    // RaiseFirstCopy right after this method returns.
    Sync();
    return front != nullptr;
}

#endif
