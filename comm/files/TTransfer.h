// One transfer of files between two copies of ours, run on a thread of its
// own so that the GUI thread never waits for the network or the disk. What
// the views show is read from it at any time; what needs a decision
// (whether the peer's key is the one we know, the user's accept) goes over
// to the GUI thread, where the wing decides.
#pragma once

#include "comm/files/TReceiveFolder.h"
#include "comm/files/TTransferMessages.h"
#include "platform/IGuiDispatcher.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TTlsIdentity;
class TTlsSession;

enum class TTransferState : uint8_t {
    Connecting, // outgoing, before the peer has the offer
    Waiting,    // the offer waits for the receiver's answer
    Running,
    Done,
    Declined,
    Failed,
    Cancelled,
};

const char* TransferStateName(TTransferState state);

class TTransfer {
public:
    // A file to send: where it is here, and the name it is offered under.
    struct TLocalFile {
        std::string Path;
        TransferMessages::TOfferedFile Offered;
    };

    // What the worker asks of the GUI thread (each runs there).
    struct THooks {
        // Incoming: whether the connected peer at this address with this
        // key may offer to us; empty: yes; else why not. Sets Peer.
        std::function<std::string(TTransfer&, const std::string& key)> CheckPeer;
        // Incoming: the offer has arrived and waits for Accept or Decline.
        std::function<void(TTransfer&)> Offered;
        // Outgoing: the receiver accepted (its key is pinned then).
        std::function<void(TTransfer&)> Accepted;
        // The transfer has ended, whichever way.
        std::function<void(TTransfer&)> Ended;
    };

    TTransfer(unsigned id, IGuiDispatcher& gui, const TTlsIdentity& identity, THooks hooks);
    ~TTransfer();
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    // Outgoing: connects to the peer's service and offers the files; the
    // receiver's key must be expectedKey.
    void StartSending(const std::string& address, uint16_t port, const std::string& expectedKey,
                      std::vector<TLocalFile> files);
    // Incoming: a connection accepted on our service (fd owned from now on).
    void StartReceiving(int fd, const std::string& address, const std::string& folder);

    // Incoming, while the offer waits: the user's answer.
    void Accept();
    void Decline();
    // Ends it at once, either way (partial files stay for a later try).
    void Cancel();

    const unsigned Id;
    // Set before the thread starts, or on the GUI thread while it waits
    // there; read by the views on the GUI thread.
    bool Incoming = false;
    std::string Address;
    std::string Peer; // the nick shown
    std::string PeerKey;
    std::vector<TransferMessages::TOfferedFile> Files;
    uint64_t TotalBytes = 0;

    TTransferState State() const { return CurrentState.load(); }
    uint64_t MovedBytes() const { return Moved.load(std::memory_order_relaxed); }
    // Of those, what an earlier try had brought already.
    uint64_t ResumedBytes() const { return Resumed.load(std::memory_order_relaxed); }
    // Why it failed; the names the files were saved under (incoming).
    std::string Message() const;
    std::vector<std::string> Saved() const;
    bool Finished() const;
    // The stall limit of the data phase, for tests of a stalled peer.
    int StallMs = 30000;

private:
    void RunSender(std::string address, uint16_t port, std::string expectedKey,
                   std::vector<TLocalFile> files);
    void RunReceiver(int fd, std::string folder);
    bool SendFiles(TTlsSession& tls, const std::vector<TLocalFile>& files,
                   const std::vector<uint64_t>& offsets);
    bool ReceiveFiles(TTlsSession& tls, const TReceiveFolder& folder);
    bool ReadFrame(TTlsSession& tls, TransferMessages::THead& head, std::string& body);
    bool OnGui(const std::function<void()>& task);
    void End(TTransferState state, const std::string& message);
    void Settle(TTransferState state, const std::string& message);
    void Announce();
    void EndSaying(TTlsSession& tls, const std::string& frame, TTransferState state,
                   const std::string& message);
    void Fail(TTlsSession& tls, const std::string& why);

    IGuiDispatcher& Gui;
    const TTlsIdentity& Identity;
    THooks Hooks;
    std::atomic<TTransferState> CurrentState{TTransferState::Connecting};
    std::atomic<uint64_t> Moved{0};
    std::atomic<uint64_t> Resumed{0};
    std::atomic<bool> StopFlag{false};
    // 0 none yet, 1 accept, 2 decline
    std::atomic<int> Decision{0};
    // Written on every answer and cancel, so that the wait for the user's
    // answer ends at once.
    int WakeFd = -1;
    void Wake();
    mutable std::mutex Lock; // Why and SavedNames
    std::string Why;
    std::vector<std::string> SavedNames;
    std::jthread Worker;
};
