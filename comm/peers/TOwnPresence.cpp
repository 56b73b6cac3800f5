#include "comm/peers/TOwnPresence.h"

#include "comm/peers/Md5Hex.h"
#include "net/TDiscoveryPacket.h"
#include "net/TUDPServer.h"
#include "settings/QVManagerSettings.h"

#include <cstdio>
#include <sys/utsname.h>

namespace {

// The version this build announces: a.b.c from the project, d = 0.
void ReadVersion(std::array<uint8_t, 4>& numbers, std::string& text) {
    numbers = {static_cast<uint8_t>(QV_VERSION_MAJOR), static_cast<uint8_t>(QV_VERSION_MINOR),
               static_cast<uint8_t>(QV_VERSION_PATCH), 0};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d ", QV_VERSION_MAJOR, QV_VERSION_MINOR,
                  QV_VERSION_PATCH, 0);
    text = buf;
}

void ReadOsVersion(uint8_t& major, uint8_t& minor) {
    utsname u{};
    int a = 0, b = 0;
    if (uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &a, &b) >= 1) {
        major = static_cast<uint8_t>(a);
        minor = static_cast<uint8_t>(b);
    }
}

} // namespace

void TOwnPresence::SetupIdentity(const std::string& maskText) {
    ReadVersion(VersionNumbers, Version);
    VersionSuffix = ' ';
    ReadOsVersion(OsMajor, OsMinor);
    Network.SubnetMask = maskText;
    TUDPServer::DiscoverLocalNetwork(Network);
    UserInfo.UserId = Md5Hex(UserIdText);
}

int TOwnPresence::BuildDiscovery(std::span<char> out, bool request,
                                 const QVManagerSettings& settings) const {
    TDiscoveryPacket p;
    p.IsReply = !request;
    p.Nick = Network.Nick;
    p.ComputerName = Network.ComputerName;
    p.Login = Network.Login;
    p.UserId = UserInfo.UserId;
    p.State = LocalState;
    p.OsMajor = OsMajor;
    p.OsMinor = OsMinor;
    p.OsPlatform = OsPlatform;
    p.VersionNumbers = VersionNumbers;
    p.VersionSuffix = VersionSuffix;
    p.SpeakerQuality = settings.SpeakerQualityFlags;
    if (!UserInfo.ConferencePassword.empty())
        p.ConferenceDigest = Md5Hex(UserInfo.ConferencePassword);
    p.ConferenceQuality = settings.TalkQualityFlags;
    return p.Encode(out);
}

bool TOwnPresence::MayToggleAbsence(ManagerState managerState) {
    return managerState == ManagerState::Idle || managerState == ManagerState::Absent;
}

std::string TOwnPresence::AbsenceCommand(bool absent, const std::string& computerName) {
    return (absent ? "IamAbsent " : "IamComeBack ") + computerName;
}
