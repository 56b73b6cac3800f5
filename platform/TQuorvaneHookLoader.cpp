#include "platform/TQuorvaneHookLoader.h"

#include <dlfcn.h>

#include <climits>
#include <unistd.h>

namespace {

// The folder of the running executable, with a trailing slash ("" if unknown).
std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string folder(path, static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

void* OpenLibrary(const std::string& name) {
    if (void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
        return library;
    // The run path finds a bare name beside the executable, but only when
    // the loader sees the executable as the caller (an interposed dlopen,
    // as sanitizers have, hides it): look there by hand as well.
    if (name.find('/') != std::string::npos)
        return nullptr;
    std::string folder = ExecutableFolder();
    return folder.empty() ? nullptr : dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

TQuorvaneHookLoader::TQuorvaneHookLoader(std::string library) : Name(std::move(library)) {}

TQuorvaneHookLoader::~TQuorvaneHookLoader() {
    Remove();
}

bool TQuorvaneHookLoader::Install() {
    if (Library != nullptr)
        return true;
    Library = OpenLibrary(Name);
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
