#include "hook/TKeyObserver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

namespace {

// The bits of the event state that the keys named `first`/`second` set.
std::uint16_t ModifierMaskOf(Display* display, KeySym first, KeySym second) {
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr)
        return 0;
    std::uint16_t mask = 0;
    const KeyCode wanted[] = {XKeysymToKeycode(display, first), XKeysymToKeycode(display, second)};
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i) {
            KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code != 0 && (code == wanted[0] || code == wanted[1]))
                mask |= static_cast<std::uint16_t>(1u << modifier);
        }
    XFreeModifiermap(map);
    return mask;
}

void OnData(XPointer self, XRecordInterceptData* data) {
    reinterpret_cast<TKeyObserver*>(self)->OnRecorded(data->category, data->data, data->data_len);
    XRecordFreeData(data);
}

} // namespace

unsigned long TKeyObserver::Start(THandler handler) {
    if (Context != 0)
        return Context;
    Control = XOpenDisplay(nullptr);
    Data = XOpenDisplay(nullptr);
    int major = 0, minor = 0;
    if (Control == nullptr || Data == nullptr || !XRecordQueryVersion(Control, &major, &minor)) {
        CloseDisplays();
        return 0;
    }
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) {
        CloseDisplays();
        return 0;
    }
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    Context = XRecordCreateContext(Control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(Control, False);
    if (Context == 0) {
        CloseDisplays();
        return 0;
    }
    LoadKeyboardMap();
    Handler = handler;
    Started = false;
    Thread = std::thread(&TKeyObserver::Record, this);

    // Disabling a context that is not yet enabled does nothing, so Stop()
    // could not end the thread: return only once the stream has begun.
    std::unique_lock<std::mutex> lock(StartLock);
    StartSignal.wait(lock, [this] { return Started; });
    return Context;
}

bool TKeyObserver::Stop() {
    if (Context == 0)
        return false;
    XRecordDisableContext(Control, Context);
    XSync(Control, False);
    if (Thread.joinable())
        Thread.join();
    XRecordFreeContext(Control, Context);
    Context = 0;
    CloseDisplays();
    return true;
}

void TKeyObserver::LoadKeyboardMap() {
    int first = 0, last = 0;
    XDisplayKeycodes(Control, &first, &last);
    for (int code = first; code <= last && code < 256; ++code) {
        // The key's plain meaning in the first group (layout) that names
        // it, else its place on the keyboard: under a Cyrillic layout the key
        // that types "т" is still N, as Windows virtual-key codes have it.
        auto keycode = static_cast<KeyCode>(code);
        unsigned long virtualKey = 0;
        for (int group = 0; group < XkbNumKbdGroups && virtualKey == 0; ++group)
            virtualKey =
                TXKeyTranslator::VirtualKeyOf(XkbKeycodeToKeysym(Control, keycode, group, 0));
        if (virtualKey == 0)
            virtualKey = TXKeyTranslator::VirtualKeyOfPcKey(keycode);
        Translator.SetVirtualKey(keycode, virtualKey);
    }
    std::uint16_t alt = ModifierMaskOf(Control, XK_Alt_L, XK_Alt_R);
    Translator.SetModifierMasks(ControlMask, alt != 0 ? alt : Mod1Mask);
}

void TKeyObserver::Record() {
    // Blocks here until Stop() disables the context from the other connection.
    if (!XRecordEnableContext(Data, Context, &OnData, reinterpret_cast<XPointer>(this)))
        SignalStarted();
}

void TKeyObserver::SignalStarted() {
    std::lock_guard<std::mutex> lock(StartLock);
    Started = true;
    StartSignal.notify_all();
}

void TKeyObserver::OnRecorded(int category, const unsigned char* data, unsigned long words) {
    if (category == XRecordStartOfData) {
        SignalStarted();
        return;
    }
    bool release = false;
    std::uint8_t keycode = 0;
    std::uint16_t state = 0;
    if (category == XRecordFromServer &&
        TXKeyTranslator::ReadKeyEvent(data, words * 4, release, keycode, state))
        Handler(Translator.Translate(release, keycode, state));
}

void TKeyObserver::CloseDisplays() {
    if (Data != nullptr)
        XCloseDisplay(Data);
    if (Control != nullptr)
        XCloseDisplay(Control);
    Data = Control = nullptr;
}
