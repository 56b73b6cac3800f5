/*
 * Runs the device choice in a child process and carries the result back as bytes. Choose asks for
 * the helper's path and falls back to ChooseHere when there is none or the child fails. In the
 * child, ServeHelper runs the same ChooseHere and writes Encode's bytes to standard output. The
 * parent closes its copy of the write end, reads to end of file, reaps the child, and then lets
 * Decode accept the bytes only as a whole.
 */
#include "platform/audio/alsa/TAlsaDeviceProbe.h"

#include "platform/audio/TAudioBackendRegistry.h"
#include "platform/audio/alsa/TAlsaPcm.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Sizes travel as four bytes in the machine's own byte order, which suits a pipe between two
// processes on one machine.
void PutSize(std::string& out, size_t n) {
    const auto v = static_cast<uint32_t>(n);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The readers keep at <= in.size(), so the unsigned subtraction cannot wrap. On false, at stays
// where it was.
bool GetSize(const std::string& in, size_t& at, size_t& n) {
    uint32_t v = 0;
    if (in.size() - at < sizeof v)
        return false;
    in.copy(reinterpret_cast<char*>(&v), sizeof v, at);
    at += sizeof v;
    n = v;
    return true;
}

bool GetText(const std::string& in, size_t& at, std::string& text) {
    size_t n = 0;
    // Comparing n with what is left, rather than at + n with the size, cannot overflow however
    // large n is.
    if (!GetSize(in, at, n) || in.size() - at < n)
        return false;
    text = in.substr(at, n);
    at += n;
    return true;
}

void PutList(std::string& out, const std::vector<TAlsaDeviceProbe::DEVICE>& list) {
    PutSize(out, list.size());
    for (const auto& d : list) {
        PutSize(out, d.Id.size());
        out += d.Id;
        PutSize(out, d.Name.size());
        out += d.Name;
    }
}

bool GetList(const std::string& in, size_t& at, std::vector<TAlsaDeviceProbe::DEVICE>& list) {
    size_t n = 0;
    if (!GetSize(in, at, n))
        return false;
    list.clear();
    // The count is not used to reserve memory: a count larger than the data ends at the first item
    // that cannot be read.
    for (size_t i = 0; i < n; ++i) {
        TAlsaDeviceProbe::DEVICE d;
        if (!GetText(in, at, d.Id) || !GetText(in, at, d.Name))
            return false;
        list.push_back(std::move(d));
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    // A pipe may take only part of the bytes, so the rest is offered again from done.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Choosing takes a few milliseconds; a helper that is still at it after
// this long is stuck (a plugin waiting for its server), and is given up.
constexpr int HelperDeadlineMs = 10000;

// Everything the helper wrote until it closed the pipe; false if it took
// longer than the deadline.
bool ReadAll(int fd, std::string& bytes) {
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The limit applies to each wait for more bytes. When the helper exits, poll also wakes,
        // and read then returns 0, the normal end.
        const int ready = poll(&p, 1, HelperDeadlineMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// The helper starts as a program started from a shell would: no signal
// blocked (the terminal front end blocks the termination signals for its
// own descriptor), none ignored, input from nowhere, output into the pipe.
pid_t SpawnHelper(const std::string& program, int output) {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&files) != 0)
        return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return -1;
    }
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so these are put back to their default action
    // explicitly.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&defaults, sig);
    pid_t pid = -1;
    char* const argv[] = {const_cast<char*>(program.c_str()),
                          const_cast<char*>(TAlsaDeviceProbe::HelperOption), nullptr};
    const bool ready =
        posix_spawn_file_actions_adddup2(&files, output, STDOUT_FILENO) == 0 &&
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawnattr_setsigmask(&attr, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attr, &defaults) == 0 &&
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    if (!ready || posix_spawn(&pid, program.c_str(), &files, &attr, argv, environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

} // namespace

TAlsaDeviceProbe::TLists TAlsaDeviceProbe::Choose() {
    TLists lists;
    const std::string program = TAudioBackendRegistry::HelperProgram();
    // A failed helper leaves lists untouched, since Decode assigns only on success; ChooseHere
    // then fills it.
    if (program.empty() || !ChooseInProgram(program, lists))
        lists = ChooseHere();
    return lists;
}

TAlsaDeviceProbe::TLists TAlsaDeviceProbe::ChooseHere() {
    // One reading of the hints serves both directions, outputs first, in the order of the fields
    // of TLists.
    const auto hints = TAlsaDeviceList::ReadHints();
    return {
        TAlsaDeviceList::Choose(hints, false, TAlsaDeviceList::Opens, TAlsaDeviceList::ServerRuns),
        TAlsaDeviceList::Choose(hints, true, TAlsaDeviceList::Opens, TAlsaDeviceList::ServerRuns)};
}

// A mark, then each list as a count followed by sized texts. One output with Id "hw" and Name "A"
// and no inputs takes 4 + 4 + (4 + 2) + (4 + 1) + 4 = 23 bytes.
std::string TAlsaDeviceProbe::Encode(const TLists& lists) {
    std::string out = "QVAL";
    PutList(out, lists.Outputs);
    PutList(out, lists.Inputs);
    return out;
}

bool TAlsaDeviceProbe::Decode(const std::string& bytes, TLists& lists) {
    if (bytes.compare(0, 4, "QVAL") != 0)
        return false;
    size_t at = 4;
    TLists got;
    // Both lists must parse and end exactly at the last byte, so cut-off or extra output is
    // refused.
    if (!GetList(bytes, at, got.Outputs) || !GetList(bytes, at, got.Inputs) || at != bytes.size())
        return false;
    lists = std::move(got);
    return true;
}

int TAlsaDeviceProbe::ServeHelper() {
    // ALSA's default handler prints to standard error, which the helper shares with the program
    // that started it.
    SilenceAlsaErrors();
    return WriteAll(STDOUT_FILENO, Encode(ChooseHere())) ? 0 : 1;
}

bool TAlsaDeviceProbe::ChooseInProgram(const std::string& program, TLists& lists) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = SpawnHelper(program, fds[1]);
    // The parent's write end must go before reading: while it is open, the pipe never reports its
    // end.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return false;
    }
    std::string bytes;
    const bool whole = ReadAll(fds[0], bytes);
    close(fds[0]);
    // A stuck helper must be killed first, or the waitpid below would wait for it without limit.
    if (!whole)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit status counts too: a helper that could not write everything returns 1, and its
    // lists are not used.
    return whole && WIFEXITED(status) && WEXITSTATUS(status) == 0 && Decode(bytes, lists);
}
