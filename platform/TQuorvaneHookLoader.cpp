#include "platform/TQuorvaneHookLoader.h"

#include <dlfcn.h>

TQuorvaneHookLoader::TQuorvaneHookLoader(std::string library) : Name(std::move(library)) {}

TQuorvaneHookLoader::~TQuorvaneHookLoader() {
    Remove();
}

bool TQuorvaneHookLoader::Install() {
    if (Library != nullptr)
        return true;
    Library = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr)
        return false;
    SetReset = reinterpret_cast<TSetReset>(dlsym(Library, "SetResetKeyboardHook"));
    HookHandle = SetReset != nullptr ? SetReset(1) : 0;
    if (HookHandle == 0) {
        // Nothing to remove later: keep no library mapped for a hot key
        // that does not exist.
        Unload();
        return false;
    }
    return true;
}

bool TQuorvaneHookLoader::Remove() {
    if (Library == nullptr)
        return false;
    // The observer thread lives in the library: it must have ended (the
    // call joins it) before the code is unmapped.
    bool removed = SetReset(0) != 0;
    Unload();
    return removed;
}

void TQuorvaneHookLoader::Unload() {
    if (Library != nullptr)
        dlclose(Library);
    Library = nullptr;
    SetReset = nullptr;
    HookHandle = 0;
}
