#include "platform/audio/pulse/TPulseDeviceNames.h"

#include <algorithm>

std::vector<std::string> PulseDeviceNames(const std::vector<TPulseContext::DEVICE>& devices) {
    std::vector<std::string> names;
    for (const auto& d : devices) {
        const auto same = std::count_if(devices.begin(), devices.end(), [&](const auto& e) {
            return e.Description == d.Description;
        });
        std::string name = same > 1 ? d.Description + " (" + d.Name + ")" : d.Description;
        // One line each, whatever a driver put into its description.
        std::replace(name.begin(), name.end(), '\n', ' ');
        names.push_back(std::move(name));
    }
    return names;
}
