#include "comm/files/TKnownKeys.h"

#include "net/TExtensionHello.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

TKnownKeys::TKnownKeys(std::string path) : Path(std::move(path)) {
    Load();
}

std::string TKnownKeys::Pinned(const std::string& peer) const {
    auto it = Keys.find(peer);
    return it == Keys.end() ? std::string() : it->second;
}

bool TKnownKeys::Pin(const std::string& peer, const std::string& fingerprint) {
    Keys[peer] = fingerprint;
    return Save();
}

void TKnownKeys::Load() {
    std::ifstream in(Path);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t space = line.find(' ');
        if (space == std::string::npos ||
            !TExtensionHello::IsLowerHex(std::string_view(line).substr(0, space),
                                         TExtensionHello::KeyDigits))
            continue;
        Keys[line.substr(space + 1)] = line.substr(0, space);
    }
}

bool TKnownKeys::Save() const {
    std::string text;
    for (const auto& [peer, key] : Keys)
        if (peer.find('\n') == std::string::npos)
            text += key + " " + peer + "\n";
    std::string temp = Path + ".new";
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), Path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}
