// Any bytes as a settings, language or emoticon file: reading never fails,
// and the written form is canonical, so reading it again gives the same
// table and the same bytes.

#include "settings/TConfigFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TConfigFile file = TConfigFile::FromBytes(bytes);
    const std::string written = file.ToBytes();
    const TConfigFile again = TConfigFile::FromBytes(written);
    if (again.ToBytes() != written)
        std::abort();

    // The typed readers on whatever the first section and key turned out to
    // be, plus a few fixed names.
    static const char* const Sections[] = {"Network", "Smile1", "Lang", ""};
    for (const char* s : Sections) {
        (void)file.GetInteger(s, "NickType", 7);
        (void)file.GetBoolean(s, "AutoDetection", true);
    }
    if (written.size() > 3 && written[0] == '[') {
        const auto close = written.find("]\r\n");
        const std::string section = written.substr(1, close - 1);
        const auto lineStart = close + 3;
        const auto eq = written.find('=', lineStart);
        const auto lineEnd = written.find("\r\n", lineStart);
        if (eq != std::string::npos && eq < lineEnd) {
            const std::string key = written.substr(lineStart, eq - lineStart);
            const std::string value = written.substr(eq + 1, lineEnd - eq - 1);
            if (file.GetString(section, key, "\x01") != value)
                std::abort();
            (void)file.GetInteger(section, key, -1);
        }
    }
    return 0;
}
