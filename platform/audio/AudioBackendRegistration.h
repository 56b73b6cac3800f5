#pragma once
// How a backend library adds itself to the registry: one object of this type
// at namespace scope in one of its files. The library is linked whole (see
// qv_audio_backends), so the object is never dropped by the linker.
#include "platform/audio/TAudioBackendRegistry.h"

struct TAudioBackendRegistration {
    explicit TAudioBackendRegistration(TAudioBackendEntry entry) {
        TAudioBackendRegistry::Register(std::move(entry));
    }
};
