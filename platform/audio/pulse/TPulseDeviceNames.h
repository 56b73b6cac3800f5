#pragma once
// What the lists show of the server's devices: each by its description in
// the program's code page, and where two share one (two cards of one
// model), with its name after it.
#include "platform/audio/pulse/TPulseContext.h"

#include <string>
#include <vector>

std::vector<std::string> PulseDeviceNames(const std::vector<TPulseContext::DEVICE>& devices);
