// The keys of the peers we have exchanged files with, pinned on the first
// transfer the user accepted: one line per peer, "fingerprint name", in a
// file that only the user may read. A peer is named by its login and host
// ("login@computer"), which stay when its address changes.
#pragma once

#include <map>
#include <string>

class TKnownKeys {
public:
    explicit TKnownKeys(std::string path);

    // The pinned fingerprint; empty when none is.
    std::string Pinned(const std::string& peer) const;
    // Pins (or replaces) and saves at once; false when the file cannot be
    // written.
    bool Pin(const std::string& peer, const std::string& fingerprint);

private:
    void Load();
    bool Save() const;

    std::string Path;
    std::map<std::string, std::string> Keys;
};
