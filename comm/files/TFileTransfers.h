// The file-transfer wing: the user's key, the TCP service peers reach us
// on, the peers that told us they are copies of ours, the keys pinned for
// them and the transfers themselves. Everything here runs on the GUI
// thread, like the rest of the protocol; each transfer moves its bytes on
// a thread of its own.
#pragma once

#include "comm/files/IFileTransfersView.h"
#include "comm/files/TExtensionPeers.h"
#include "comm/files/TKnownKeys.h"
#include "comm/files/TTransfer.h"
#include "net/TTcpListener.h"
#include "net/TUDPServer.h"
#include "net/tls/TTlsIdentity.h"
#include "settings/TQVLanguage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TPeerRegistry;
class TDesktopNotices;
class TUserListModel;
class IGuiDispatcher;

class TFileTransfers {
public:
    // Beside the common protocol's ports (2000, 2001, 2002, 2005 to 2015);
    // another free port is taken when a second program holds it.
    static constexpr uint16_t PreferredPort = 2003;
    // Incoming offers of one peer that may wait or run at once; more are
    // turned away at the door.
    static constexpr std::size_t MaxOffersPerPeer = 4;

    // peers: who is there, and the control endpoint hellos go to the port of.
    TFileTransfers(TPeerRegistry& peers, TDesktopNotices& notices, IGuiDispatcher& gui);
    ~TFileTransfers();

    // Where the wing keeps its files: the user's key (Transfer.key), the
    // pinned keys (KnownKeys.conf) and the chosen folder (Transfers.conf);
    // the user's config folder.
    static std::string DefaultConfigDir();

    // Loads or makes the key, opens the service and hooks the manager, so
    // that every peer registered from now on gets our hello. False, with
    // the reason, when the key cannot be had: then no peer hears of us.
    bool Start(const std::string& configDir, uint16_t port, std::string& error);

    bool Started() const { return Peers != nullptr; }
    TExtensionPeers* ExtensionPeers() { return Peers.get(); }
    const TTlsIdentity* Identity() const { return Key.get(); }
    uint16_t ServicePort() const { return Listener ? Listener->Port() : 0; }

    void SetView(IFileTransfersView* view) { View = view; }
    // The language's FileTransfers section: why a transfer ended, in the
    // user's language (UTF-8), where the language has the reason.
    void SetTexts(TQVLanguage::Texts texts) { Texts = std::move(texts); }
    std::string ReasonText(const std::string& english) const;
    // Where received files go; the XDG download folder's Quorvane folder
    // unless the user chose another. SetFolder is for this run only;
    // ChooseFolder keeps the choice (an empty one goes back to the
    // default) in a file of ours beside the key. False when it cannot be
    // kept, or the folder is not absolute.
    void SetFolder(std::string folder) { Folder = std::move(folder); }
    bool ChooseFolder(const std::string& folder);
    const std::string& ReceiveFolder() const { return Folder; }

    // Offers files and folders (whole, their files under the folder's own
    // name) to the peer at this address. The new transfer's id, or 0 with
    // the reason.
    unsigned Send(const std::string& address, const std::vector<std::string>& paths,
                  std::string& error);
    // Whom files dropped on the message window go to: the ticked rows that
    // are copies of ours, else the current row if it is one.
    static std::vector<std::string> DropTargets(const TUserListModel& list);
    // The user's answer to an offer; false for an id that waits for none.
    bool Accept(unsigned id);
    bool Decline(unsigned id);
    bool Cancel(unsigned id);
    // The user accepts the key that the peer at this address shows now in
    // place of the pinned one. False when there is no new key to accept.
    bool TrustNewKey(const std::string& address);

    // Every transfer of this run, oldest first.
    std::vector<const TTransfer*> Transfers() const;
    const TTransfer* Find(unsigned id) const;

private:
    std::string PeerName(const std::string& address) const;
    std::string CheckPeer(TTransfer& t, const std::string& key);
    // Empty when the key may be used for that peer; else the refusal.
    std::string CheckPin(const std::string& address, const std::string& key);
    TTransfer::THooks Hooks();
    void Changed(const TTransfer& t);
    void AcceptLoop(std::stop_token stop);
    void Incoming(int fd, const std::string& address);
    TTransfer* FindOwn(unsigned id);

    TPeerRegistry& Registry;
    TDesktopNotices& Notices;
    IGuiDispatcher& Gui;
    IFileTransfersView* View = nullptr;
    TQVLanguage::Texts Texts;
    std::string Folder;
    std::string SettingsPath;
    std::unique_ptr<TTlsIdentity> Key;
    std::unique_ptr<TKnownKeys> Known;
    std::unique_ptr<TTcpListener> Listener;
    // The hellos leave from a socket of their own that never blocks: a
    // send queue full of datagrams to addresses nobody holds (forged
    // senders, whose neighbour lookups never end) must not hold up the
    // control port's replies. Receivers know a peer by its address alone.
    std::unique_ptr<TUDPServer> HelloSocket;
    std::unique_ptr<TExtensionPeers> Peers;
    // The key a peer showed in place of its pinned one, by peer name.
    std::map<std::string, std::string> NewKeys;
    unsigned NextId = 1;
    std::vector<std::unique_ptr<TTransfer>> All;
    // Last: it stops first, before what it hands connections to goes.
    std::jthread Acceptor;
};
