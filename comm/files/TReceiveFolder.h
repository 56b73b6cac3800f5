// Where received files go, and the rules that keep every name a peer sends
// inside that folder: a name is relative, its parts are neither empty nor
// "." nor "..", no part is followed through a symbolic link, only regular
// files and folders are ever made, and nothing that exists is replaced. A
// file is written under a hidden temporary name and gets its own name only
// once it is whole and verified.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TReceiveFolder {
public:
    // The XDG download folder (user-dirs.dirs, else ~/Downloads) with a
    // Quorvane folder in it.
    static std::string DefaultFolder();
    // Whether a name from a peer may be used at all.
    static bool SafeName(std::string_view name);
    // "name (n).ext" for the n-th try of a name that is taken (n >= 1).
    static std::string Numbered(std::string_view leaf, unsigned n);

    explicit TReceiveFolder(std::string folder) : Folder(std::move(folder)) {}
    const std::string& Path() const { return Folder; }
    // Free bytes where the folder is (or would be made); none when unknown.
    std::optional<uint64_t> FreeBytes() const;

    // One file being received: its partial, open for appending.
    struct TPartial {
        int Fd = -1;
        int DirFd = -1;       // the folder the name puts it in
        std::string TempName; // in that folder
        std::string Leaf;     // the name's last part
        std::string Folders;  // the parts before it, with a '/' after each
        uint64_t Size = 0;    // what is there already (a resumed try)
    };
    // Opens (or makes) the partial of a safe name; id tells one offered
    // file from another (the same file offered again has the same id).
    std::optional<TPartial> OpenPartial(std::string_view name, std::string_view id,
                                        std::string& error) const;
    // Names the whole, verified partial: its own name, or the first
    // numbered one that is free. Returns the name given, relative to the
    // folder.
    static std::optional<std::string> Finish(TPartial& partial, std::string& error);
    // Closes without naming; the partial stays for a later try.
    static void Close(TPartial& partial);
    // Closes and removes the partial (what arrived was wrong).
    static void Discard(TPartial& partial);

private:
    std::string Folder;
};
