// The yardsticks of the transfer benchmark: one file copied over TCP in
// TLS 1.3 with the same library, key and record use as the program, or in
// plain TCP, written to disk on the other end like a received file.
//
//   qv_bench_tls_copy serve PORT OUTFILE KEYFILE [--plain]
//   qv_bench_tls_copy send HOST PORT INFILE KEYFILE [--plain]
//
// The sender prints "COPIED bytes seconds"; the receiver ends after one copy.
#include "net/tls/TTlsIdentity.h"
#include "net/tls/TTlsSession.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t Chunk = 128 * 1024;

struct TStream {
    virtual ~TStream() = default;
    virtual bool Send(const void* b, std::size_t n) = 0;
    virtual ssize_t Some(void* b, std::size_t n) = 0;
};

struct TPlain : TStream {
    int Fd;
    explicit TPlain(int fd) : Fd(fd) {}
    ~TPlain() override { close(Fd); }
    bool Send(const void* b, std::size_t n) override {
        const char* p = static_cast<const char*>(b);
        while (n > 0) {
            ssize_t k = write(Fd, p, n);
            if (k <= 0)
                return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }
    ssize_t Some(void* b, std::size_t n) override { return read(Fd, b, n); }
};

struct TTls : TStream {
    std::atomic<bool> Stop{false};
    TTlsSession Session;
    TTls(int fd, const TTlsIdentity& id, bool server)
        : Session(SetNonBlocking(fd), id, server, Stop) {}
    static int SetNonBlocking(int fd) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd;
    }
    bool Send(const void* b, std::size_t n) override { return Session.Send(b, n); }
    ssize_t Some(void* b, std::size_t n) override {
        // Whole chunks, as the program's frames are read.
        return Session.Receive(b, n) ? static_cast<ssize_t>(n) : 0;
    }
};

int Usage() {
    std::fprintf(stderr, "usage: qv_bench_tls_copy serve PORT OUT KEY [--plain] | "
                         "send HOST PORT IN KEY [--plain]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        return Usage();
    const std::string mode = argv[1];
    const bool plain = std::string(argv[argc - 1]) == "--plain";
    const bool serve = mode == "serve";
    const std::string keyPath = argv[serve ? 4 : 5];
    std::string error;
    auto id = TTlsIdentity::LoadOrCreate(keyPath, error);
    if (!id) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int one = 1;
    std::vector<char> buffer(Chunk);
    if (serve) {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(std::stoi(argv[2])));
        if (bind(l, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(l, 1) != 0)
            return 1;
        std::printf("LISTENING\n");
        std::fflush(stdout);
        int fd = accept(l, nullptr, nullptr);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::unique_ptr<TStream> s;
        if (plain)
            s = std::make_unique<TPlain>(fd);
        else {
            auto t = std::make_unique<TTls>(fd, *id, true);
            if (!t->Session.Handshake())
                return 1;
            s = std::move(t);
        }
        uint64_t size = 0;
        if (s->Some(&size, sizeof size) != sizeof size)
            return 1;
        int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        while (size > 0) {
            std::size_t want = std::min<uint64_t>(size, Chunk);
            ssize_t n = s->Some(buffer.data(), want);
            if (n <= 0 || write(out, buffer.data(), static_cast<std::size_t>(n)) != n)
                return 1;
            size -= static_cast<uint64_t>(n);
        }
        close(out);
        char done = 1;
        s->Send(&done, 1);
        return 0;
    }
    if (mode != "send" || argc < 6)
        return Usage();
    int in = open(argv[4], O_RDONLY);
    uint64_t size = static_cast<uint64_t>(lseek(in, 0, SEEK_END));
    lseek(in, 0, SEEK_SET);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(argv[3])));
    inet_pton(AF_INET, argv[2], &to.sin_addr);
    auto start = std::chrono::steady_clock::now();
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::unique_ptr<TStream> s;
    if (plain)
        s = std::make_unique<TPlain>(fd);
    else {
        auto t = std::make_unique<TTls>(fd, *id, false);
        if (!t->Session.Handshake())
            return 1;
        s = std::move(t);
    }
    s->Send(&size, sizeof size);
    uint64_t left = size;
    while (left > 0) {
        ssize_t n = read(in, buffer.data(), std::min<uint64_t>(left, Chunk));
        if (n <= 0 || !s->Send(buffer.data(), static_cast<std::size_t>(n)))
            return 1;
        left -= static_cast<uint64_t>(n);
    }
    char done = 0;
    if (s->Some(&done, 1) != 1)
        return 1;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("COPIED %llu %.3f\n", static_cast<unsigned long long>(size), took.count());
    return 0;
}
