// The two entry points of libQuorvaneHook.so, exported by these exact names.
//
// SetResetKeyboardHook(1) starts observing every key event on the X display
// (the program's $DISPLAY) and returns a non-zero handle, or 0 when that is
// impossible (no display, no X Record extension). SetResetKeyboardHook(0)
// stops the observer, waits for its thread to end and returns non-zero when
// something was installed. Observing never takes a key away from the
// focused program.
//
// KeyboardHook is called for every observed key with code 0, the Windows
// virtual-key code of the key (letters are their capital ASCII code, so N is
// 78) and the key message flags below. Releasing N while Ctrl and Alt are
// held brings Quorvane's window to the front. It returns 0, the result of a
// hook chain with nothing after us.
#pragma once

#define QV_HOOK_EXPORT __attribute__((visibility("default")))

// Key message flags: the scan code (X keycode - 8) in bits 16-23, and
// modifier bits taken from the event itself, because by the time the
// observer sees a key the live keyboard state may have moved on.
#define QV_KEYFLAG_CTRL 0x02000000L     // a Ctrl key was held
#define QV_KEYFLAG_ALT 0x20000000L      // an Alt key was held
#define QV_KEYFLAG_PREVIOUS 0x40000000L // the key was down before this event
#define QV_KEYFLAG_UP 0x80000000L       // the key is being released

extern "C" {
QV_HOOK_EXPORT int SetResetKeyboardHook(int install);
QV_HOOK_EXPORT long KeyboardHook(int code, unsigned long virtualKey, long flags);
}
