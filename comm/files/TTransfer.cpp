#include "comm/files/TTransfer.h"

#include "comm/files/THashPipe.h"
#include "net/HexText.h"

#include "net/tls/TTlsIdentity.h"
#include "net/tls/TTlsSession.h"

#include <nettle/sha2.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TM = TransferMessages;

namespace {

constexpr int ConnectLookMs = 100;
constexpr uint64_t FlushStep = 16 << 20;

// 0, or the error that stopped the writing (a nearly full disk takes part of
// a write before it refuses the rest).
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? ENOSPC : errno;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The same file offered again by the same sender finds its partial.
std::string PartialId(const std::string& senderKey, const TM::TOfferedFile& f) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    std::string text =
        senderKey + "\n" + f.Name + "\n" + std::to_string(f.Size) + "\n" + std::to_string(f.MTime);
    sha256_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    return HexText(digest, 8);
}

// Reads [0, size) of fd into the hash; false on a read error or a file
// that is shorter than it should be.
bool HashPrefix(int fd, uint64_t size, THashPipe& hash) {
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    while (size > 0) {
        std::vector<char>& buffer = hash.Take();
        ssize_t n = read(fd, buffer.data(), std::min<uint64_t>(size, buffer.size()));
        if (n <= 0) {
            hash.Return(buffer);
            return false;
        }
        hash.Give(buffer, 0, static_cast<std::size_t>(n));
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

int Connect(const std::string& address, uint16_t port, const std::atomic<bool>& stop, int limitMs,
            std::string& why) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) {
        why = "not an address: " + address;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        why = std::strerror(errno);
        close(fd);
        return -1;
    }
    for (int waited = 0; waited < limitMs && !stop.load(); waited += ConnectLookMs) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, ConnectLookMs) > 0) {
            int error = 0;
            socklen_t len = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            if (error == 0)
                return fd;
            why = std::strerror(error);
            close(fd);
            return -1;
        }
    }
    why = stop.load() ? "cancelled" : "the peer does not answer";
    close(fd);
    return -1;
}

} // namespace

const char* TransferStateName(TTransferState state) {
    switch (state) {
    case TTransferState::Connecting:
        return "connecting";
    case TTransferState::Waiting:
        return "waiting";
    case TTransferState::Running:
        return "running";
    case TTransferState::Done:
        return "done";
    case TTransferState::Declined:
        return "declined";
    case TTransferState::Failed:
        return "failed";
    case TTransferState::Cancelled:
        return "cancelled";
    }
    return "?";
}

TTransfer::TTransfer(unsigned id, IGuiDispatcher& gui, const TTlsIdentity& identity, THooks hooks)
    : Id(id), Gui(gui), Identity(identity), Hooks(std::move(hooks)),
      WakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TTransfer::~TTransfer() {
    StopFlag = true;
    Wake();
    if (Worker.joinable()) {
        Worker.request_stop();
        Worker.join();
    }
    if (WakeFd >= 0)
        close(WakeFd);
}

void TTransfer::Wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(WakeFd, &one, sizeof one);
}

void TTransfer::StartSending(const std::string& address, uint16_t port,
                             const std::string& expectedKey, std::vector<TLocalFile> files) {
    Incoming = false;
    Address = address;
    Files.clear();
    TotalBytes = 0;
    for (const auto& f : files) {
        Files.push_back(f.Offered);
        TotalBytes += f.Offered.Size;
    }
    Worker = std::jthread([this, address, port, expectedKey, files = std::move(files)] {
        RunSender(address, port, expectedKey, files);
    });
}

void TTransfer::StartReceiving(int fd, const std::string& address, const std::string& folder) {
    Incoming = true;
    Address = address;
    Worker = std::jthread([this, fd, folder] { RunReceiver(fd, folder); });
}

void TTransfer::Accept() {
    int none = 0;
    Decision.compare_exchange_strong(none, 1);
    Wake();
}

void TTransfer::Decline() {
    int none = 0;
    Decision.compare_exchange_strong(none, 2);
    Wake();
}

void TTransfer::Cancel() {
    StopFlag = true;
    Wake();
}

std::string TTransfer::Message() const {
    std::lock_guard<std::mutex> hold(Lock);
    return Why;
}

std::vector<std::string> TTransfer::Saved() const {
    std::lock_guard<std::mutex> hold(Lock);
    return SavedNames;
}

bool TTransfer::Finished() const {
    TTransferState s = State();
    return s == TTransferState::Done || s == TTransferState::Declined ||
           s == TTransferState::Failed || s == TTransferState::Cancelled;
}

bool TTransfer::OnGui(const std::function<void()>& task) {
    return Gui.RunAndWait(task, Worker.get_stop_token());
}

void TTransfer::Settle(TTransferState state, const std::string& message) {
    if (StopFlag.load() && state == TTransferState::Failed)
        state = TTransferState::Cancelled;
    {
        std::lock_guard<std::mutex> hold(Lock);
        Why = message;
    }
    CurrentState = state;
}

void TTransfer::Announce() {
    if (Hooks.Ended)
        OnGui([&] { Hooks.Ended(*this); });
}

void TTransfer::End(TTransferState state, const std::string& message) {
    Settle(state, message);
    Announce();
}

void TTransfer::EndSaying(TTlsSession& tls, const std::string& frame, TTransferState state,
                          const std::string& message) {
    // Ended here before the peer hears it: whatever it does next (another
    // offer, say) finds this transfer over.
    Settle(state, message);
    tls.Send(frame.data(), frame.size());
    tls.Close();
    Announce();
}

void TTransfer::Fail(TTlsSession& tls, const std::string& why) {
    EndSaying(tls, TM::Fail(StopFlag.load() ? "cancelled" : why), TTransferState::Failed, why);
}

bool TTransfer::ReadFrame(TTlsSession& tls, TM::THead& head, std::string& body) {
    uint8_t raw[TM::HeadSize];
    if (!tls.Receive(raw, sizeof raw))
        return false;
    auto parsed = TM::ParseHead(raw);
    if (!parsed)
        return false;
    head = *parsed;
    body.resize(head.BodySize);
    return head.BodySize == 0 || tls.Receive(body.data(), body.size());
}

// --- sending ------------------------------------------------------------

void TTransfer::RunSender(std::string address, uint16_t port, std::string expectedKey,
                          std::vector<TLocalFile> files) {
    std::string why;
    int fd = Connect(address, port, StopFlag, StallMs, why);
    if (fd < 0) {
        End(TTransferState::Failed, why);
        return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    TTlsSession tls(fd, Identity, false, StopFlag, StallMs);
    if (!tls.Handshake()) {
        End(TTransferState::Failed, tls.Error());
        return;
    }
    // What the views read is set on the GUI thread, never under their feet.
    const std::string key = tls.PeerFingerprint();
    OnGui([&] { PeerKey = key; });
    if (key != expectedKey) {
        Fail(tls, "the receiver's key is not the one it announced");
        return;
    }
    std::string offer = TM::Offer(Files);
    if (!tls.Send(offer.data(), offer.size())) {
        End(TTransferState::Failed, tls.Error());
        return;
    }
    CurrentState = TTransferState::Waiting;
    // The answer is a person's: no stall limit until it comes.
    tls.SetStallMs(0);
    TM::THead head{};
    std::string body;
    if (!ReadFrame(tls, head, body)) {
        End(TTransferState::Failed, tls.Error().empty() ? "the receiver broke off" : tls.Error());
        return;
    }
    tls.SetStallMs(StallMs);
    if (head.Type == TM::TType::Decline) {
        End(TTransferState::Declined, "declined");
        return;
    }
    if (head.Type == TM::TType::Fail) {
        End(TTransferState::Failed, TM::ParseFail(body));
        return;
    }
    auto offsets =
        head.Type == TM::TType::Accept ? TM::ParseAccept(body, files.size()) : std::nullopt;
    if (!offsets) {
        Fail(tls, "an answer that is neither accept nor decline");
        return;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if ((*offsets)[i] > files[i].Offered.Size) {
            Fail(tls, "a resume beyond the end of a file");
            return;
        }
    if (Hooks.Accepted)
        OnGui([&] { Hooks.Accepted(*this); });
    CurrentState = TTransferState::Running;
    if (!SendFiles(tls, files, *offsets))
        return;
    if (!ReadFrame(tls, head, body) || head.Type != TM::TType::Done) {
        End(TTransferState::Failed,
            head.Type == TM::TType::Fail ? TM::ParseFail(body) : "the receiver broke off");
        return;
    }
    tls.Close();
    End(TTransferState::Done, "");
}

bool TTransfer::SendFiles(TTlsSession& tls, const std::vector<TLocalFile>& files,
                          const std::vector<uint64_t>& offsets) {
    THashPipe hash(TM::HeadSize + TM::MaxData);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TLocalFile& f = files[i];
        int fd = open(f.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 || !HashPrefix(fd, offsets[i], hash)) {
            if (fd >= 0)
                close(fd);
            Fail(tls, f.Offered.Name + ": cannot be read");
            return false;
        }
        Moved += offsets[i];
        Resumed += offsets[i];
        uint64_t left = f.Offered.Size - offsets[i];
        while (left > 0) {
            std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(left, TM::MaxData));
            std::vector<char>& buffer = hash.Take();
            ssize_t n = read(fd, buffer.data() + TM::HeadSize, want);
            if (n <= 0) {
                hash.Return(buffer);
                close(fd);
                Fail(tls, f.Offered.Name + ": changed while it was sent");
                return false;
            }
            std::string head = TM::DataHeader(static_cast<std::size_t>(n));
            std::memcpy(buffer.data(), head.data(), TM::HeadSize);
            const bool sent = tls.Send(buffer.data(), TM::HeadSize + static_cast<std::size_t>(n));
            hash.Give(buffer, TM::HeadSize, static_cast<std::size_t>(n));
            if (!sent) {
                close(fd);
                End(TTransferState::Failed, tls.Error());
                return false;
            }
            left -= static_cast<uint64_t>(n);
            Moved += static_cast<uint64_t>(n);
        }
        close(fd);
        std::string end = TM::FileEnd(hash.Digest());
        if (!tls.Send(end.data(), end.size())) {
            End(TTransferState::Failed, tls.Error());
            return false;
        }
    }
    return true;
}

// --- receiving ----------------------------------------------------------

void TTransfer::RunReceiver(int fd, std::string folderPath) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    TTlsSession tls(fd, Identity, true, StopFlag, StallMs);
    if (!tls.Handshake()) {
        End(TTransferState::Failed, tls.Error());
        return;
    }
    const std::string key = tls.PeerFingerprint();
    std::string refused = "no";
    OnGui([&] {
        PeerKey = key;
        if (Hooks.CheckPeer)
            refused = Hooks.CheckPeer(*this, key);
    });
    if (!refused.empty()) {
        Fail(tls, refused);
        return;
    }
    TM::THead head{};
    std::string body;
    if (!ReadFrame(tls, head, body) || head.Type != TM::TType::Offer) {
        Fail(tls, "no offer");
        return;
    }
    auto files = TM::ParseOffer(body);
    if (!files) {
        Fail(tls, "an offer that cannot be read");
        return;
    }
    for (const auto& f : *files)
        if (!TReceiveFolder::SafeName(f.Name)) {
            Fail(tls, "a name that would leave the folder");
            return;
        }
    uint64_t total = 0;
    for (const auto& f : *files)
        total += f.Size;
    OnGui([&] {
        Files = std::move(*files);
        TotalBytes = total;
        CurrentState = TTransferState::Waiting;
        if (Hooks.Offered)
            Hooks.Offered(*this);
    });
    // Nothing is written before the user says yes. The sender may give up
    // meanwhile: its end of the connection is looked at while we wait.
    while (Decision.load() == 0 && !StopFlag.load()) {
        pollfd p[2] = {{fd, POLLRDHUP, 0}, {WakeFd, POLLIN, 0}};
        if (poll(p, 2, -1) > 0 && (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
            End(TTransferState::Cancelled, "the sender withdrew the offer");
            return;
        }
    }
    if (StopFlag.load() || Decision.load() == 2) {
        EndSaying(tls, TM::Decline(),
                  StopFlag.load() ? TTransferState::Cancelled : TTransferState::Declined,
                  "declined");
        return;
    }
    CurrentState = TTransferState::Running;
    TReceiveFolder folder(folderPath);
    if (ReceiveFiles(tls, folder))
        EndSaying(tls, TM::Done(), TTransferState::Done, "");
}

bool TTransfer::ReceiveFiles(TTlsSession& tls, const TReceiveFolder& folder) {
    std::vector<TReceiveFolder::TPartial> partials;
    std::vector<uint64_t> offsets;
    auto closeAll = [&] {
        for (auto& p : partials)
            TReceiveFolder::Close(p);
    };
    uint64_t needed = 0;
    for (const auto& f : Files) {
        std::string error;
        auto p = folder.OpenPartial(f.Name, PartialId(PeerKey, f), error);
        if (!p) {
            closeAll();
            Fail(tls, error);
            return false;
        }
        // A partial longer than the file is not of this file: start over.
        if (p->Size > f.Size) {
            if (ftruncate(p->Fd, 0) != 0) {
                closeAll();
                Fail(tls, f.Name + ": cannot be written");
                return false;
            }
            p->Size = 0;
        }
        offsets.push_back(p->Size);
        needed += f.Size - p->Size;
        partials.push_back(std::move(*p));
    }
    auto free = folder.FreeBytes();
    if (free && *free < needed) {
        closeAll();
        Fail(tls, "not enough free space: " + std::to_string(needed) + " bytes needed, " +
                      std::to_string(*free) + " free");
        return false;
    }
    std::string accept = TM::Accept(offsets);
    if (!tls.Send(accept.data(), accept.size())) {
        closeAll();
        End(TTransferState::Failed, tls.Error());
        return false;
    }
    THashPipe hash(TM::MaxData);
    std::string body;
    std::vector<std::string> saved;
    for (std::size_t i = 0; i < Files.size(); ++i) {
        TReceiveFolder::TPartial& p = partials[i];
        if (!HashPrefix(p.Fd, p.Size, hash) || lseek(p.Fd, 0, SEEK_END) < 0) {
            closeAll();
            Fail(tls, Files[i].Name + ": cannot be read back");
            return false;
        }
        Moved += p.Size;
        Resumed += p.Size;
        uint64_t have = p.Size;
        uint64_t flushed = p.Size;
        while (true) {
            TM::THead head{};
            uint8_t raw[TM::HeadSize];
            std::optional<TM::THead> parsed;
            if (!tls.Receive(raw, sizeof raw) || !(parsed = TM::ParseHead(raw))) {
                closeAll();
                End(TTransferState::Failed,
                    tls.Error().empty() ? "the sender broke off" : tls.Error());
                return false;
            }
            head = *parsed;
            if (head.Type == TM::TType::Data) {
                const std::size_t size = head.BodySize;
                if (size > Files[i].Size - have) {
                    closeAll();
                    Fail(tls, Files[i].Name + ": more data than its size");
                    return false;
                }
                std::vector<char>& buffer = hash.Take();
                if (!tls.Receive(buffer.data(), size)) {
                    hash.Return(buffer);
                    closeAll();
                    End(TTransferState::Failed, tls.Error());
                    return false;
                }
                if (int error = WriteAll(p.Fd, buffer.data(), size); error != 0) {
                    std::string why = error == ENOSPC ? "the disk is full" : std::strerror(error);
                    hash.Return(buffer);
                    closeAll();
                    Fail(tls, Files[i].Name + ": " + why);
                    return false;
                }
                hash.Give(buffer, 0, size);
                have += size;
                Moved += size;
                // The file is made durable before it gets its name; starting
                // the disk's writes as the data comes leaves little for then.
                if (have - flushed >= FlushStep) {
                    sync_file_range(p.Fd, static_cast<off_t>(flushed),
                                    static_cast<off_t>(have - flushed), SYNC_FILE_RANGE_WRITE);
                    flushed = have;
                }
                continue;
            }
            body.resize(head.BodySize);
            if (head.BodySize != 0 && !tls.Receive(body.data(), body.size())) {
                closeAll();
                End(TTransferState::Failed, tls.Error());
                return false;
            }
            if (head.Type == TM::TType::FileEnd) {
                auto digest = TM::ParseFileEnd(body);
                const TM::TDigest ours = hash.Digest();
                if (!digest || have != Files[i].Size || *digest != ours) {
                    // What arrived is not the file: keep none of it.
                    TReceiveFolder::Discard(p);
                    closeAll();
                    Fail(tls, Files[i].Name + ": it did not arrive whole (checksum)");
                    return false;
                }
                std::string error;
                auto name = TReceiveFolder::Finish(p, error);
                if (!name) {
                    closeAll();
                    Fail(tls, error);
                    return false;
                }
                saved.push_back(*name);
                {
                    std::lock_guard<std::mutex> hold(Lock);
                    SavedNames = saved;
                }
                break;
            }
            closeAll();
            if (head.Type == TM::TType::Fail)
                End(TTransferState::Failed, TM::ParseFail(body));
            else
                Fail(tls, "an unexpected message");
            return false;
        }
    }
    closeAll();
    return true;
}
