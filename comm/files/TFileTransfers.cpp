#include "comm/files/TFileTransfers.h"

#include "comm/files/TTransferRate.h"
#include "comm/files/TTransferReasons.h"
#include "comm/peers/TPeerRegistry.h"
#include "comm/present/TDesktopNotices.h"
#include "net/HexText.h"
#include "platform/AppPaths.h"
#include "platform/IGuiDispatcher.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Drawn at every start, so that a peer sees a restart in our next hello.
std::string NewInstance() {
    unsigned char bytes[TExtensionHello::InstanceDigits / 2] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return HexText(bytes, sizeof bytes);
}

bool AddFile(const fs::path& path, const std::string& name,
             std::vector<TTransfer::TLocalFile>& out) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    TTransfer::TLocalFile f;
    f.Path = path.string();
    f.Offered.Name = name;
    f.Offered.Size = static_cast<uint64_t>(st.st_size);
    f.Offered.MTime = static_cast<uint64_t>(st.st_mtim.tv_sec);
    out.push_back(std::move(f));
    return true;
}

// A folder goes whole, its files named below the folder's own name; links
// are not followed (what they point to is not the user's to give).
bool Collect(const std::string& given, std::vector<TTransfer::TLocalFile>& out,
             std::string& error) {
    fs::path path = fs::path(given).lexically_normal();
    if (path.has_filename() == false)
        path = path.parent_path();
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) {
        error = given + ": no such file";
        return false;
    }
    const std::string top = path.filename().string();
    if (fs::is_regular_file(status))
        return AddFile(path, top, out);
    if (!fs::is_directory(status)) {
        error = given + ": neither a file nor a folder";
        return false;
    }
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        AddFile(it->path(), top + "/" + fs::relative(it->path(), path, ec).string(), out);
    }
    if (ec) {
        error = given + ": " + ec.message();
        return false;
    }
    return true;
}

// What a notice says of a transfer's files: the size and the first names.
std::string FilesText(const TTransfer& t, const std::vector<std::string>& names) {
    constexpr std::size_t Named = 3;
    std::string text = TTransferRate::SizeText(t.TotalBytes) + ":";
    for (std::size_t i = 0; i < names.size() && i < Named; ++i)
        text += (i ? ", " : " ") + names[i];
    if (names.size() > Named)
        text += " (+" + std::to_string(names.size() - Named) + ")";
    return text;
}

std::vector<std::string> OfferedNames(const TTransfer& t) {
    std::vector<std::string> names;
    for (const auto& f : t.Files)
        names.push_back(f.Name);
    return names;
}

} // namespace

TFileTransfers::TFileTransfers(TPeerRegistry& peers, TDesktopNotices& notices, IGuiDispatcher& gui)
    : Registry(peers), Notices(notices), Gui(gui), Folder(TReceiveFolder::DefaultFolder()) {}

TFileTransfers::~TFileTransfers() {
    if (Acceptor.joinable()) {
        Acceptor.request_stop();
        Acceptor.join();
    }
    All.clear();
    if (Peers) {
        Registry.OnPeerFirstRegistered = nullptr;
        Registry.Router().SetExtensionHandler(nullptr);
    }
}

std::string TFileTransfers::DefaultConfigDir() {
    return AppPaths::ConfigHome() + "/Quorvane";
}

namespace {

constexpr std::string_view FolderKey = "ReceiveFolder=";

// One line of ours, "ReceiveFolder=/absolute/path"; anything else is left
// for the default.
std::string StoredFolder(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(FolderKey) && line.size() > FolderKey.size() &&
            line[FolderKey.size()] == '/')
            return line.substr(FolderKey.size());
    return {};
}

} // namespace

bool TFileTransfers::ChooseFolder(const std::string& folder) {
    if (!folder.empty() && (folder[0] != '/' || folder.find('\n') != std::string::npos))
        return false;
    if (SettingsPath.empty())
        return false;
    const std::string& path = SettingsPath;
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!folder.empty())
            out << FolderKey << folder << "\n";
        if (!out.flush())
            return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        return false;
    Folder = folder.empty() ? TReceiveFolder::DefaultFolder() : folder;
    return true;
}

bool TFileTransfers::Start(const std::string& configDir, uint16_t port, std::string& error) {
    Key = TTlsIdentity::LoadOrCreate(configDir + "/Transfer.key", error);
    if (!Key)
        return false;
    Known = std::make_unique<TKnownKeys>(configDir + "/KnownKeys.conf");
    SettingsPath = configDir + "/Transfers.conf";
    if (const std::string chosen = StoredFolder(SettingsPath); !chosen.empty())
        Folder = chosen;
    Listener = std::make_unique<TTcpListener>(port);
    HelloSocket = std::make_unique<TUDPServer>("", "0");
    if (!Listener->IsOpen() || HelloSocket->OpenResult() < 0) {
        error = "no port for the transfer service";
        return false;
    }
    fcntl(HelloSocket->Socket, F_SETFL, fcntl(HelloSocket->Socket, F_GETFL) | O_NONBLOCK);
    TExtensionHello own;
    own.Port = Listener->Port();
    own.Key = Key->Fingerprint();
    own.Instance = NewInstance();
    Peers = std::make_unique<TExtensionPeers>(
        Registry, std::move(own), [this](const std::string& address, const std::string& bytes) {
            // To the control port, wherever that is (tests move it).
            if (const TUDPServer* control = Registry.ControlSocket()) {
                HelloSocket->Service = control->Service;
                HelloSocket->SendTo(address, bytes);
            }
        });
    Peers->Attach();
    Acceptor = std::jthread([this](std::stop_token stop) { AcceptLoop(stop); });
    return true;
}

void TFileTransfers::AcceptLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd p{Listener->Descriptor(), POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        int fd = accept4(Listener->Descriptor(), reinterpret_cast<sockaddr*>(&from), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        std::string address = text;
        if (!Gui.RunAndWait([&] { Incoming(fd, address); }, stop))
            close(fd);
    }
}

void TFileTransfers::Incoming(int fd, const std::string& address) {
    std::size_t open = 0;
    for (const auto& t : All)
        if (t->Incoming && t->Address == address && !t->Finished())
            ++open;
    if (open >= MaxOffersPerPeer) {
        close(fd);
        return;
    }
    All.push_back(std::make_unique<TTransfer>(NextId++, Gui, *Key, Hooks()));
    All.back()->StartReceiving(fd, address, Folder);
}

TTransfer::THooks TFileTransfers::Hooks() {
    TTransfer::THooks hooks;
    hooks.CheckPeer = [this](TTransfer& t, const std::string& key) { return CheckPeer(t, key); };
    hooks.Offered = [this](TTransfer& t) {
        Notices.FilesOffered(t.Id, t.Peer, FilesText(t, OfferedNames(t)));
        Changed(t);
    };
    hooks.Accepted = [this](TTransfer& t) {
        // The first transfer the other side took: its key is the one we
        // know from now on.
        const std::string name = PeerName(t.Address);
        if (!name.empty() && Known->Pinned(name).empty())
            Known->Pin(name, t.PeerKey);
        Changed(t);
    };
    hooks.Ended = [this](TTransfer& t) {
        // The receiver declined it himself: nothing to tell him.
        if (!(t.Incoming && t.State() == TTransferState::Declined)) {
            const bool done = t.State() == TTransferState::Done;
            const std::vector<std::string> saved = t.Saved();
            const std::string what =
                done ? FilesText(t, t.Incoming && !saved.empty() ? saved : OfferedNames(t))
                     : ReasonText(t.Message().empty() ? TransferStateName(t.State()) : t.Message());
            Notices.TransferEnded(t.Id, t.Incoming, done, t.Peer, what);
        } else {
            Notices.OfferSettled(t.Id);
        }
        Changed(t);
    };
    return hooks;
}

std::string TFileTransfers::ReasonText(const std::string& english) const {
    return TransferReasons::Shown(english, Texts);
}

void TFileTransfers::Changed(const TTransfer& t) {
    if (View)
        View->TransferChanged(t);
}

std::string TFileTransfers::PeerName(const std::string& address) const {
    auto it = Registry.Users().find(address);
    if (it == Registry.Users().end())
        return {};
    return it->second.Login + "@" + it->second.ComputerName;
}

std::string TFileTransfers::CheckPin(const std::string& address, const std::string& key) {
    const std::string name = PeerName(address);
    if (name.empty())
        return "an unknown peer";
    const std::string pinned = Known->Pinned(name);
    if (pinned.empty() || pinned == key)
        return {};
    NewKeys[name] = key;
    if (View)
        View->KeyChanged(address, Registry.Users().at(address).Nick, pinned, key);
    return "the peer's key has changed";
}

std::string TFileTransfers::CheckPeer(TTransfer& t, const std::string& key) {
    const TExtensionHello* hello = Peers->Find(t.Address);
    if (!hello)
        return "a peer that never said hello";
    if (hello->Key != key)
        return "a key other than the one announced";
    std::string refused = CheckPin(t.Address, key);
    if (refused.empty())
        t.Peer = Registry.Users().at(t.Address).Nick;
    return refused;
}

unsigned TFileTransfers::Send(const std::string& address, const std::vector<std::string>& paths,
                              std::string& error) {
    const TExtensionHello* hello = Peers ? Peers->Find(address) : nullptr;
    auto user = Registry.Users().find(address);
    if (!hello || user == Registry.Users().end()) {
        error = "not a Quorvane user";
        return 0;
    }
    error = CheckPin(address, hello->Key);
    if (!error.empty())
        return 0;
    std::vector<TTransfer::TLocalFile> files;
    for (const std::string& path : paths)
        if (!Collect(path, files, error))
            return 0;
    if (files.empty()) {
        error = "no file to send";
        return 0;
    }
    if (files.size() > TransferMessages::MaxFiles) {
        error = "too many files at once";
        return 0;
    }
    All.push_back(std::make_unique<TTransfer>(NextId++, Gui, *Key, Hooks()));
    TTransfer& t = *All.back();
    t.Peer = user->second.Nick;
    t.StartSending(address, hello->Port, hello->Key, std::move(files));
    Changed(t);
    return t.Id;
}

std::vector<std::string> TFileTransfers::DropTargets(const TUserListModel& list) {
    std::vector<std::string> out;
    for (const std::string& address : list.CheckedAddresses()) {
        const int row = list.FindByAddress(address);
        if (row >= 0 && list.Row(row).Quorvane)
            out.push_back(address);
    }
    const int current = list.CurrentRow();
    if (out.empty() && current >= 0 && list.Row(current).Quorvane)
        out.push_back(list.Row(current).Address);
    return out;
}

TTransfer* TFileTransfers::FindOwn(unsigned id) {
    for (auto& t : All)
        if (t->Id == id)
            return t.get();
    return nullptr;
}

const TTransfer* TFileTransfers::Find(unsigned id) const {
    for (const auto& t : All)
        if (t->Id == id)
            return t.get();
    return nullptr;
}

bool TFileTransfers::Accept(unsigned id) {
    TTransfer* t = FindOwn(id);
    if (!t || !t->Incoming || t->State() != TTransferState::Waiting)
        return false;
    const std::string name = PeerName(t->Address);
    if (!name.empty() && Known->Pinned(name).empty())
        Known->Pin(name, t->PeerKey);
    t->Accept();
    Notices.OfferSettled(id);
    return true;
}

bool TFileTransfers::Decline(unsigned id) {
    TTransfer* t = FindOwn(id);
    if (!t || !t->Incoming || t->State() != TTransferState::Waiting)
        return false;
    t->Decline();
    Notices.OfferSettled(id);
    return true;
}

bool TFileTransfers::Cancel(unsigned id) {
    TTransfer* t = FindOwn(id);
    if (!t || t->Finished())
        return false;
    t->Cancel();
    Notices.OfferSettled(id);
    return true;
}

bool TFileTransfers::TrustNewKey(const std::string& address) {
    const std::string name = PeerName(address);
    auto it = NewKeys.find(name);
    if (name.empty() || it == NewKeys.end())
        return false;
    Known->Pin(name, it->second);
    NewKeys.erase(it);
    return true;
}

std::vector<const TTransfer*> TFileTransfers::Transfers() const {
    std::vector<const TTransfer*> out;
    for (const auto& t : All)
        out.push_back(t.get());
    return out;
}
