// Loads the hot key library (libQuorvaneHook.so) at run time and installs or
// removes its global Ctrl+Alt+N observer through "SetResetKeyboardHook".
//
//     TQuorvaneHookLoader hook;   // in the main window
//     hook.Install();             // at creation: false means no hot key
//     ...
//     hook.Remove();              // at Exit (the destructor does it too)
//
// The library is looked up by bare name, so the dynamic loader finds it beside
// the executable through the program's run path ($ORIGIN). A missing library,
// a missing entry, or no X11 display all leave the program without the hot
// key; nothing is reported.
#pragma once

#include <string>

class TQuorvaneHookLoader {
public:
    static constexpr const char* LibraryName = "libQuorvaneHook.so";

    // `library` is a bare name or a path; tests point it at a build folder.
    explicit TQuorvaneHookLoader(std::string library = LibraryName);
    ~TQuorvaneHookLoader();
    TQuorvaneHookLoader(const TQuorvaneHookLoader&) = delete;
    TQuorvaneHookLoader& operator=(const TQuorvaneHookLoader&) = delete;

    // Loads the library and calls SetResetKeyboardHook(1). Returns true when
    // the hook is installed; on failure the library is unloaded again.
    bool Install();
    // Calls SetResetKeyboardHook(0) and unloads the library. Returns its
    // result (false when nothing was installed).
    bool Remove();
    bool Installed() const { return Library != nullptr; }
    // The handle SetResetKeyboardHook returned (0 when not installed).
    int Handle() const { return HookHandle; }

private:
    using TSetReset = int (*)(int);
    std::string Name;
    void* Library = nullptr;
    TSetReset SetReset = nullptr;
    int HookHandle = 0;

    void Unload();
};
