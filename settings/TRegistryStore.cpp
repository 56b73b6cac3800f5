/*
 * Keeps 32-bit values as decimal text in a sectioned file. OpenRead or Create loads the whole file
 * into File_ and picks one section; ReadDword and WriteDword then work on that copy alone. Close
 * saves the copy if Create had succeeded, so a written value reaches the disk only between those
 * two calls.
 */
#include "settings/TRegistryStore.h"

#include "platform/AppPaths.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

std::string TRegistryStore::DefaultPath() {
    return AppPaths::ConfigHome() + "/Quorvane/Registry.conf";
}

TRegistryStore::TRegistryStore(std::string storePath) : StorePath_(std::move(storePath)) {}

bool TRegistryStore::OpenRead(const std::string& keyName) {
    Writable_ = false;
    auto file = TConfigFile::Load(StorePath_);
    if (!file || !file->HasSection(keyName))
        return false;
    File_ = std::move(*file);
    Key_ = keyName;
    return true;
}

bool TRegistryStore::Create(const std::string& keyName) {
    // Cleared first, so a Create that fails leaves Close with nothing to save.
    Writable_ = false;
    std::error_code ec;
    const auto folder = std::filesystem::path(StorePath_).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec))
            return false;
    }
    auto file = TConfigFile::Load(StorePath_);
    if (file) {
        File_ = std::move(*file);
    } else {
        struct stat st {};
        if (::stat(StorePath_.c_str(), &st) == 0)
            return false; // there but unreadable: never overwrite it
        File_ = TConfigFile();
    }
    Key_ = keyName;
    Writable_ = true;
    return true;
}

bool TRegistryStore::ReadDword(const std::string& valueName, std::uint32_t& value) const {
    const std::string text = File_.GetString(Key_, valueName, "");
    std::uint32_t parsed = 0;
    const char* end = text.data() + text.size();
    // The whole text must be a decimal number: "12x" stops before the x, and "4294967296"
    // overflows. Either way value stays as the caller had it.
    const auto [ptr, err] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || err != std::errc() || ptr != end)
        return false;
    value = parsed;
    return true;
}

void TRegistryStore::WriteDword(const std::string& valueName, std::uint32_t value) {
    File_.SetString(Key_, valueName, std::to_string(value));
}

bool TRegistryStore::Close(int* error) {
    if (error != nullptr)
        *error = 0;
    // After OpenRead this is true without any write.
    const bool ok = !Writable_ || File_.Save(StorePath_, error);
    Writable_ = false;
    File_ = TConfigFile();
    return ok;
}
