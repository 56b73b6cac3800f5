#pragma once
// Reading a file whose name comes from the settings, a peer or the user.
// Only regular files are read: a folder, a FIFO (whose open would wait for a
// writer), a device or a file we may not read gives a clear result and
// never blocks, throws or aborts.

#include <cstddef>
#include <cstdint>
#include <string>

class TRegularFile {
public:
    enum class TResult { Ok, Missing, NotAFile, Unreadable };

    // Opens path for reading; fd gets a blocking descriptor on Ok, -1
    // otherwise, and errno tells why (EISDIR for a folder, EINVAL for
    // another file that is not regular).
    static TResult OpenForReading(const std::string& path, int& fd);

    // Reads the whole file into out (at most maxBytes, more is Unreadable).
    static TResult ReadAll(const std::string& path, std::string& out,
                           std::size_t maxBytes = SIZE_MAX);

    static const char* Describe(TResult result);
};
