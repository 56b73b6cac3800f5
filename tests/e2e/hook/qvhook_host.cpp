// Test helper: a stand-in for the program that loads the hot key library the
// way the program does and then takes commands on stdin, one a line:
//   hook CODE VK FLAGS   call KeyboardHook directly; prints "done"
//   remove               SetResetKeyboardHook(0); prints "removed R threads N"
// It prints "installed HANDLE" or "not-installed" first.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/TQuorvaneHookLoader.h"

namespace {

long ThreadCount() {
    long count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace

int main(int argc, char** argv) {
    std::string library = argc > 1 ? argv[1] : TQuorvaneHookLoader::LibraryName;
    TQuorvaneHookLoader loader(library);
    if (loader.Install())
        std::cout << "installed " << loader.Handle() << std::endl;
    else
        std::cout << "not-installed" << std::endl;

    using THook = long (*)(int, unsigned long, long);
    void* self = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto hook = self != nullptr ? reinterpret_cast<THook>(dlsym(self, "KeyboardHook")) : nullptr;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "hook" && hook != nullptr) {
            long code = 0, flags = 0;
            unsigned long vk = 0;
            words >> code >> vk >> std::hex >> flags;
            long result = hook(static_cast<int>(code), vk, flags);
            std::cout << "done " << result << std::endl;
        } else if (command == "remove") {
            if (self != nullptr)
                dlclose(self);
            self = nullptr;
            hook = nullptr;
            bool removed = loader.Remove();
            std::cout << "removed " << removed << " threads " << ThreadCount() << std::endl;
        }
    }
    if (self != nullptr)
        dlclose(self);
    return 0;
}
