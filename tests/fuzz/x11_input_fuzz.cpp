// What other programs on the X display hand us: window titles and WM_CLASS
// values of any content, and the recorded key event data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hook/TXKeyTranslator.h"
#include "platform/TX11WindowFinder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        // Title and WM_CLASS, split at the first newline.
        std::size_t split = rest.find('\n');
        std::string title = rest.substr(0, split);
        std::string wmClass = split == std::string::npos ? std::string() : rest.substr(split + 1);
        TX11TopWindow window;
        window.Title = title;
        window.Class = TX11WindowFinder::ClassOfWmClass(wmClass);
        window.Viewable = data[0] & 2;
        window.Iconic = data[0] & 4;
        std::vector<TX11TopWindow> windows(1 + (data[0] >> 4), window);
        TX11WindowFinder::Choose(windows).Front();
        return 0;
    }
    bool release = false;
    std::uint8_t keycode = 0;
    std::uint16_t state = 0;
    if (TXKeyTranslator::ReadKeyEvent(data + 1, size - 1, release, keycode, state)) {
        TXKeyTranslator translator;
        translator.SetVirtualKey(keycode, TXKeyTranslator::VirtualKeyOf(state));
        TKeyMessage message = translator.Translate(release, keycode, state);
        TXKeyTranslator::IsHotKey(message.VirtualKey, message.Flags);
    }
    return 0;
}
