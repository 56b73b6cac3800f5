#include "platform/audio/pulse/TPulseDeviceNames.h"

#include "platform/TextCodec.h"

#include <algorithm>

std::vector<std::string> PulseDeviceNames(const std::vector<TPulseContext::DEVICE>& devices) {
    // The server speaks UTF-8 (a Russian desktop names its card in
    // Russian); the program keeps its texts in Windows-1251.
    std::vector<std::string> shown;
    for (const auto& d : devices)
        shown.push_back(Utf8ToCp1251(d.Description));
    std::vector<std::string> names;
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto same = std::count(shown.begin(), shown.end(), shown[i]);
        std::string name =
            same > 1 ? shown[i] + " (" + Utf8ToCp1251(devices[i].Name) + ")" : shown[i];
        // One line each, whatever a driver put into its description.
        std::replace(name.begin(), name.end(), '\n', ' ');
        names.push_back(std::move(name));
    }
    return names;
}
