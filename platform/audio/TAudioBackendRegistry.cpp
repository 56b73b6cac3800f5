#include "platform/audio/TAudioBackendRegistry.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Filled by static initialisers of the backend libraries, so it must exist
// before any of them runs, whatever the order of the objects.
struct TTable {
    std::mutex Lock;
    std::vector<TAudioBackendEntry> Entries;
};

TTable& Table() {
    static TTable table;
    return table;
}

std::atomic<bool> HelpersServed{false};

} // namespace

bool TAudioBackendRegistry::Register(TAudioBackendEntry entry) {
    TTable& t = Table();
    std::lock_guard g(t.Lock);
    const auto same = [&](const TAudioBackendEntry& e) { return e.Name == entry.Name; };
    if (entry.Name.empty() || !entry.Make || std::any_of(t.Entries.begin(), t.Entries.end(), same))
        return false;
    t.Entries.push_back(std::move(entry));
    // The stable sort keeps the order of registration among equals: preferences 5, 10, 5 become
    // 10, then the first 5, then the second.
    std::stable_sort(t.Entries.begin(), t.Entries.end(),
                     [](const auto& a, const auto& b) { return a.Preference > b.Preference; });
    return true;
}

std::vector<TAudioBackendEntry> TAudioBackendRegistry::Entries() {
    TTable& t = Table();
    std::lock_guard g(t.Lock);
    return t.Entries;
}

bool TAudioBackendRegistry::Find(const std::string& name, TAudioBackendEntry& entry) {
    for (auto& e : Entries())
        if (e.Name == name) {
            // Moving is fine because the loop runs over a temporary copy; the table keeps its
            // entry.
            entry = std::move(e);
            return true;
        }
    return false;
}

std::unique_ptr<TAudioBackend> TAudioBackendRegistry::MakeDefault() {
    // A backend may find nothing to play on (no sound server runs): the
    // next one in preference plays instead.
    for (const auto& e : Entries())
        if (auto backend = e.Make({}))
            return backend;
    return nullptr;
}

int TAudioBackendRegistry::RunHelperIfAsked(int argc, char** argv) {
    // Set before the argument check, so that an ordinary start, which returns -1, offers the
    // helper program too.
    HelpersServed = true;
    if (argc != 2)
        return -1;
    for (const auto& e : Entries())
        if (!e.HelperOption.empty() && e.RunHelper && e.HelperOption == argv[1])
            return e.RunHelper();
    return -1;
}

std::string TAudioBackendRegistry::HelperProgram() {
    // This very program, whatever its name or folder.
    return HelpersServed ? "/proc/self/exe" : "";
}
