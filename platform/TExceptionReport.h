// Handlers and thread bodies run outside input they cannot trust (a datagram,
// a file a peer's text points to). Whatever they throw must not end the
// event loop or a thread: it is reported on stderr and the caller goes on.
#pragma once

#include <exception>
#include <utility>

class TExceptionReport {
public:
    // Runs f; an exception it throws is reported with where and swallowed.
    // True when f returned normally.
    template <class F> static bool Guard(const char* where, F&& f) noexcept {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const std::exception& e) {
            Report(where, e.what());
        } catch (...) {
            Report(where, "unknown exception");
        }
        return false;
    }

    // How many exceptions were caught so far (for tests and diagnostics).
    static unsigned long Count() noexcept;

private:
    static void Report(const char* where, const char* what) noexcept;
};
