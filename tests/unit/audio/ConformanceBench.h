#pragma once
// The benches of the backend conformance suite. Each backend's own test
// file registers the benches that make it (one TConformanceBenchRegistration
// each); the suite runs on every backend of the production registry with
// every bench registered for it, and fails for a backend that has none.
#include "TPulseServer.h"
#include "platform/audio/TAudioDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Makes backends of one kind on a machine set up so that device 0 plays
// and records (a silent microphone).
class TConformanceBench {
public:
    virtual ~TConformanceBench() = default;
    // Why this machine cannot run the bench; empty when it can.
    virtual std::string Problem() const { return {}; }
    virtual std::unique_ptr<TAudioBackend> Make() = 0;
};

// A backend of the production registry, made by its own maker while a sound
// server of the test's own runs.
class TServerBench : public TConformanceBench {
public:
    explicit TServerBench(std::string backend,
                          TPulseServer::TKind kind = TPulseServer::TKind::PulseAudio)
        : Server(kind), Backend(std::move(backend)) {}
    std::string Problem() const override { return Server.Problem(); }
    std::unique_ptr<TAudioBackend> Make() override;

private:
    TPulseServer Server;
    std::string Backend;
};

struct TConformanceBenchEntry {
    std::string Backend; // the name in the production registry
    std::string Name;    // the suite's parameter: the backend's name, or a variant of it
    std::function<std::unique_ptr<TConformanceBench>()> Make;
};

// One object at namespace scope in a backend's test file registers a bench.
class TConformanceBenchRegistration {
public:
    TConformanceBenchRegistration(std::string backend, std::string name,
                                  std::function<std::unique_ptr<TConformanceBench>()> make);
};

namespace ConformanceBenches {

// In the order the files registered them.
const std::vector<TConformanceBenchEntry>& Entries();

} // namespace ConformanceBenches
