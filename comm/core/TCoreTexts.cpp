#include "comm/core/TCoreTexts.h"

#include "comm/present/TDesktopNotices.h"
#include "comm/voice/TVoiceServices.h"

namespace CoreTexts {

namespace {
void Take(const TQVLanguage::Texts& section, const char* key, std::string& text) {
    if (const auto it = section.find(key); it != section.end())
        text = it->second;
}
} // namespace

void ApplyTransfers(const TQVLanguage::Texts& transfers, TNoticeTexts& notices) {
    Take(transfers, "Notify_FilesFrom", notices.FilesFrom);
    Take(transfers, "Notify_FilesReceived", notices.FilesReceived);
    Take(transfers, "Notify_FilesSent", notices.FilesSent);
    Take(transfers, "Notify_TransferEnded", notices.TransferEnded);
}

void Apply(const TQVLanguage::Texts& mainForm, TVoiceTexts& voice, TNoticeTexts& notices) {
    const auto take = [&mainForm](const char* key, std::string& text) {
        if (const auto it = mainForm.find(key); it != mainForm.end())
            text = it->second;
    };
    take("StatusBarMessage_Call", voice.Call);
    take("StatusBarMessage_TalkWith", voice.TalkWith);
    take("StatusBarMessage_Busy", voice.Busy);
    take("StatusBarMessage_UserNotSelected", voice.UserNotSelected);
    take("StatusBarMessage_SpeakerExist", voice.SpeakerExist);
    take("StatusBarMessage_BroadcastQuality", voice.BroadcastQuality);
    take("StatusBarMessage_ConnectionLost", voice.ConnectionLost);
    voice.Quality = TQualityTexts::FromLanguage(mainForm);
    take("Notify_IncomingCall", notices.IncomingCall);
    take("Notify_MessageFrom", notices.MessageFrom);
    take("Notify_Chat", notices.Chat);
}

} // namespace CoreTexts
