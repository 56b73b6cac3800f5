#pragma once
// A small store of 32-bit values under named keys, standing in for the
// per-user registry. It lives in one file in the sectioned format: one
// section per key, one line per value. Like a registry key it is opened,
// used and closed around each use; nothing stays open.

#include "settings/TConfigFile.h"

#include <cstdint>
#include <string>

class TRegistryStore {
public:
    // $XDG_CONFIG_HOME/Quorvane/Registry.conf, with ~/.config when the
    // variable is unset or not absolute.
    static std::string DefaultPath();

    explicit TRegistryStore(std::string storePath);

    // Opens the key for reading; false when the store or the key is missing.
    bool OpenRead(const std::string& keyName);
    // Opens the key for writing, creating the store's folder and the key as
    // needed; false when the folder cannot be made or the store exists but
    // cannot be read (it is then left alone).
    bool Create(const std::string& keyName);

    // False when the value is missing or is not a 32-bit number.
    bool ReadDword(const std::string& valueName, std::uint32_t& value) const;
    void WriteDword(const std::string& valueName, std::uint32_t value);

    // Writes the store back after Create; true when nothing failed, else
    // error gets the reason (an errno value; see TConfigFile::Save).
    bool Close(int* error = nullptr);

private:
    std::string StorePath_;
    std::string Key_;
    TConfigFile File_;
    bool Writable_ = false;
};
