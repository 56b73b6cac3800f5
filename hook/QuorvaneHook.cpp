// The exported entry points. The library keeps one observer per process.
#include "hook/QuorvaneHook.h"

#include <mutex>

#include "hook/TKeyObserver.h"
#include "hook/TXKeyTranslator.h"
#include "platform/TX11WindowFinder.h"

namespace {

std::mutex HookLock;
TKeyObserver Observer;

void PassToHook(const TKeyMessage& message) {
    KeyboardHook(message.Code, message.VirtualKey, message.Flags);
}

} // namespace

int SetResetKeyboardHook(int install) {
    std::lock_guard<std::mutex> lock(HookLock);
    if (install != 0)
        return static_cast<int>(Observer.Start(&PassToHook));
    return Observer.Stop() ? 1 : 0;
}

long KeyboardHook(int code, unsigned long virtualKey, long flags) {
    // Nothing follows us in the chain, so passing a call on yields 0; the
    // key itself was never taken from the focused program.
    if (code < 0)
        return 0;
    if (TXKeyTranslator::IsHotKey(virtualKey, flags)) {
        // A connection of its own for each press: the walk may run while
        // another thread removes the hook.
        TX11WindowFinder finder;
        finder.BringProgramToFront();
    }
    return 0;
}
