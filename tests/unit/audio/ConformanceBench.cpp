#include "ConformanceBench.h"

#include "platform/audio/TAudioBackendRegistry.h"

namespace {

std::vector<TConformanceBenchEntry>& Table() {
    // Filled while the test program starts, from files whose order of
    // construction nobody controls: made on first use.
    static std::vector<TConformanceBenchEntry> table;
    return table;
}

} // namespace

std::unique_ptr<TAudioBackend> TServerBench::Make() {
    TAudioBackendEntry entry;
    return TAudioBackendRegistry::Find(Backend, entry) ? entry.Make({}) : nullptr;
}

TConformanceBenchRegistration::TConformanceBenchRegistration(
    std::string backend, std::string name,
    std::function<std::unique_ptr<TConformanceBench>()> make) {
    Table().push_back({std::move(backend), std::move(name), std::move(make)});
}

const std::vector<TConformanceBenchEntry>& ConformanceBenches::Entries() {
    return Table();
}
