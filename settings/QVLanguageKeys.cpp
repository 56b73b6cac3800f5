#include "settings/QVLanguageKeys.h"

namespace {

// The English texts every window carries; a language file replaces them key
// by key.
constexpr QVLanguageKey LangKeys[] = {
    {"Language", "English", true},
};

constexpr QVLanguageKey MainFormKeys[] = {
    {"MemuCommands", "&Commands", false},
    {"MemuCommandsRefreshUserList", "&Refresh user list", false},
    {"MemuService", "&Service", false},
    {"MemuServiceMixer", "&Mixer", false},
    {"MemuServiceAlwaysOnTop", "&Always on top", false},
    {"MemuServiceDisableSoundMessages", "Disable sound messages", false},
    {"MemuServiceRunOnStartUp", "Run on startup", false},
    {"MemuView", "&View", false},
    {"MemuViewMessages", "&Messages", false},
    {"MemuViewMultiLineMessage", "&Multi line messages", false},
    {"MemuHelp", "&Help", false},
    {"MemuCommandsExit", "&Exit", false},
    {"MemuHelpAbout", "&About", false},
    {"MemuServiceImIsAbsent", "I'm is absent", false},
    {"MemuServiceSettings", "&Options...", false},
    {"MemuHelpHelp", "&Help", false},
    {"MemuRadioSpeaker", "Speaker", false},
    {"MemuRadioListener", "Listener", false},
    {"PopupMenuItemTalk", "Talk", false},
    {"PopupMenuItemMessage", "Message", false},
    {"ButtonTalkHint", "Talk", false},
    {"ButtonConferenceHint", "Conference", false},
    {"ButtonRadioHint", "State Radio", false},
    {"ButtonMessagesHint", "Send message", false},
    {"RegulatorSoundVolume", "Sound volume control", false},
    {"RegulatorMicrophoneSensitivity", "Microphone sensitivity control", false},
    {"BarIndicatorSoundHint", "Volume indicator", false},
    {"BarIndicatorMicrophoneHint", "Volume indicator", false},
    {"SwitchSoundOnOffHint", "Sound On/Off", false},
    {"SwitchMicrophoneOnOffHint", "Microphone On/Off", false},
    {"StatusBarMessage_SoundCardNotFind", "Sound card is not find", true},
    {"StatusBarMessage_PortBusy", "UDP port 2000 is used by another program: nobody is heard",
     true},
    {"StatusBarMessage_NoHotKey",
     "Ctrl+Alt+N is not available in this desktop session: use the tray or the window list", true},
    {"StatusBarMessage_Call", "Call", true},
    {"StatusBarMessage_TalkWith", "Talk with", true},
    {"StatusBarMessage_Busy", "Busy", true},
    {"StatusBarMessage_ReceiveMessage", "Receive message", true},
    {"StatusBarMessage_SpeakerExist", "Speaker is exist", true},
    {"StatusBarMessage_UserNotSelected", "User not selected!", true},
    {"StatusBarMessage_kHz", "kHz", true},
    {"StatusBarMessage_Bit", "bit", true},
    {"StatusBarMessage_Mono", "mono", true},
    {"StatusBarMessage_Stereo", "stereo", true},
    {"StatusBarMessage_BroadcastQuality", "Broadcast quality", true},
    {"Message_NoMixer",
     "No mixer program found: install pavucontrol, or alsamixer and a terminal emulator", true},
    {"StatusBarMessage_ConnectionLost", "Connection lost with", true},
    {"ConferencePasswordNote", "The password keeps honest users out; it does not protect the talk.",
     true},
    {"ChatMessage_Available_Commands", "Available commands:", true},
    {"ChatMessage_Question", "/? - this help (list of available commands)", true},
    {"ChatMessage_Help", "/help - this help (list of available commands)", true},
    {"ChatMessage_CmdList", "/cmdlist - this help (list of available commands)", true},
    {"ChatMessage_Clear", "/clear - clear current message window", true},
    {"ChatMessage_Clear_History", "/clear_hystory - clear typed message history", true},
    {"ChatMessage_Who", "/who - refresh list of users", true},
    {"ChatMessage_Refresh", "/refresh - refresh list of users", true},
    {"ChatMessage_Nick", "/nick - ", true},
    {"ChatMessage_Msg", "/msg \"user\" message - send text message.", true},
    {"ChatMessage_Command_Syntax_Error", "Command syntax error: ", true},
    {"ChatMessage_Unknown_Command", "Unknown command: /", true},
    {"Notify_IncomingCall", "Incoming call", true},
    {"Notify_MessageFrom", "Message from", true},
    {"Notify_Chat", "Chat", true},
    {"Notify_Answer", "Answer", true},
    {"Notify_Decline", "Decline", true},
    {"EntryHint", "Enter: chat; Alt+Enter: to ticked users", false},
    {"EntryTip", "Enter: chat to everybody; Alt+Enter: message to ticked users", false},
    {"EntryHintMultiLine", "Ctrl+Enter: chat to everybody; Ctrl+Alt+Enter: message to ticked users",
     false},
    {"EntryName", "Message", false},
    {"BarIndicatorSoundName", "Output level", false},
    {"BarIndicatorMicrophoneName", "Microphone level", false},
    {"SoundPictureName", "Sound", false},
    {"MicrophonePictureName", "Microphone", false},
    {"StatusBarName", "Status", false},
    {"UserListName", "Users", false},
    {"UserListDescription",
     "Users on the network. Alt+Enter sends a message to the ticked users; F2 calls the "
     "selected user",
     false},
};

// No row here is Kept. Several labels repeat a default under their own key: "Sound out:" stands
// once each for talk, listener and conference, and "Codec:" once each for talk and speaker. Long
// texts are split into adjacent literals which the language joins without a separator, so the
// space at the end of a piece must stay: LabelVoiceProcessingRate breaks after "at " and would
// otherwise read "atother". The rates named in that text are plain words, tied to no constant, and
// need editing by hand if the supported rates change.
constexpr QVLanguageKey OptionsFormKeys[] = {
    {"CaptionOptionsForm", "Options", false},
    {"BookmarkSounds", "Sounds", false},
    {"BookmarkView", "View", false},
    {"BookmarkAutoresponder", "Autoresponder", false},
    {"BookmarkNetwork", "Network", false},
    {"BookmarkNetworkIdentification", "Identification", false},
    {"BookmarkNetworkQVSubnet", "QV subnet", false},
    {"BookmarkSoundDevice", "Sound device", false},
    {"BookmarkAudioQuality", "Audio quality", false},
    {"BookmarkLogs", "Logs", false},
    {"ButtonOK", "OK", false},
    {"ButtonCancel", "Cancel", false},
    {"ButtonApply", "Apply", false},
    {"LabelPathToSoundFile", "Path to sound file", false},
    {"LabelLanguage", "Language", false},
    {"CaptionEnableTranslucent", "Enable translucent", false},
    {"LabelMainWindowTranslucent", "Main window", false},
    {"LabelMessagesWindowTranslucent", "Messages window", false},
    {"Sounds_CreateNewUser", "Create new user", false},
    {"Sounds_ExitUser", "Exit user", false},
    {"Sounds_SendMessage", "Send message", false},
    {"Sounds_AcknowledgementMessageReceive", "Acknowledgement message receive", false},
    {"Sounds_Call", "Call", false},
    {"Sounds_Busy", "Busy", false},
    {"Sounds_CreateSpeaker", "Create speaker", false},
    {"Sounds_ExitSpeaker", "Exit speaker", false},
    {"SoundPathOpenDialogFilter", "WAV Sound files", false},
    {"SoundPathOpenDialogTitle", "Sound file search", false},
    {"CaptionPlayRecordAutoresponderMessage", "Play/Record autoresponder message", false},
    {"CaptionAutoPhoneUpEnable", "Enable auto phone up", false},
    {"LabelAutoPhoneUpSeconds", "Phone up after:", false},
    {"LabelSeconds", "seconds", false},
    {"LabelNick", "Nick:", false},
    {"LabelComputerName", "Computer name:", false},
    {"LabelLogin", "Login:", false},
    {"LabelIPAddress", "IP address:", false},
    {"CaptionNickname", "Nickname", false},
    {"CaptionComputerName", "Computer name", false},
    {"CaptionWindowsLogin", "Windows login", false},
    {"CaptionName", "Name:", false},
    {"CaptionUseUserSubnet", "Use user subnet", false},
    {"CaptionUseIPList", "Use IP list", false},
    {"CaptionAddIPToList", "Add", false},
    {"CaptionRemoveIPFromList", "Remove", false},
    {"CaptionEditIPRecordInList", "Edit", false},
    {"CaptionAutoDetection", "Auto detection", false},
    {"CaptionMask", "Mask:", false},
    {"CaptionTalkSoundDevice", "Talk mode sound devices", false},
    {"CaptionRadioSoundDevice", "Radio mode sound devices", false},
    {"CaptionConferenceSoundDevice", "Conference mode sound devices", false},
    {"LabelTalkOutSoundDevice", "Sound out:", false},
    {"LabelTalkInSoundDevice", "Sound in:", false},
    {"LabelListenerOutSoundDevice", "Sound out:", false},
    {"LabelSpeakerInSoundDevice", "Sound in:", false},
    {"LabelConferenceOutSoundDevice", "Sound out:", false},
    {"LabelConferenceInSoundDevice", "Sound in:", false},
    {"CaptionTalkMode", "Talk mode", false},
    {"CaptionTalkCodec", "Codec:", false},
    {"LabelTalkSamplingFrequency", "Sampling Frequency:", false},
    {"CaptionSpeakerMode", "Speaker mode", false},
    {"CaptionSpeakerCodec", "Codec:", false},
    {"LabelSpeakerSamplingFrequency", "Sampling Frequency:", false},
    {"CaptionSpeakerEnableStereoMode", "Enable stereo mode", false},
    {"CaptionSpeakerEnable16BitMode", "Enable 16-bit mode", false},
    {"CaptionVoiceProcessing", "Microphone processing", false},
    {"CaptionEchoCancellation", "Echo cancellation", false},
    {"CaptionNoiseSuppression", "Noise suppression", false},
    {"CaptionAutomaticGain", "Automatic gain", false},
    {"LabelVoiceProcessingRate",
     "Echo cancellation, noise suppression and automatic gain work at 8, 16 and 32 kHz only: at "
     "other sampling frequencies the voice goes out unprocessed.",
     false},
    {"CaptionSmoothPlayback", "Smooth out late and lost voice", false},
    {"CaptionEnableMultipurposeLogFile", "Enable multipurpose log file", false},
    {"CaptionEnableMessagesLogFile", "Enable messages log file", false},
    {"CaptionEnableNetEnvironmentLogFile", "Enable net environment log file", false},
    {"CaptionPathToLogFile", "Path:", false},
    {"CaptionDesktopNotifications", "Desktop notifications", false},
};

// Keys need to be unique only within their section: ButtonOK appears here and in OptionsFormKeys,
// and a language file can give the two different texts. Kept is set row by row, not by the kind of
// control: ButtonChat and ButtonMessages have it, while ButtonAnswer, ButtonDelete and ButtonOK do
// not.
constexpr QVLanguageKey MessageFormKeys[] = {
    {"MessageFormCaption_MessageFrom", "Message from", true},
    {"MessageFormCaption_NoMessages", "No messages", true},
    {"LabelMessageReceiveTime", "Message receive time", true},
    {"LabelMessages", "Messages", false},
    {"ButtonChat", "Chat", true},
    {"ButtonMessages", "Messages", true},
    {"ButtonAnswer", "Answer", false},
    {"ButtonDelete", "Delete", false},
    {"ButtonOK", "OK", false},
};

// "%1", "%2", "%3" stand for what the text names (a nick, a count, a size).
constexpr QVLanguageKey FileTransferKeys[] = {
    {"MenuSendFiles", "Send files...", false},
    {"MenuSendFolder", "Send a folder...", false},
    {"MenuTransfers", "File transfers", false},
    {"HintFiles", "Quorvane: files can be sent (menu, or drop them here)", false},
    {"LabelOwnKey", "Your key:", false},
    {"SendFailed", "Nothing was sent: ", false},
    {"CaptionTransfersForm", "File transfers", false},
    {"ColumnName", "Name", false},
    {"ColumnUser", "User", false},
    {"ColumnSize", "Size", false},
    {"ColumnProgress", "Progress", false},
    {"ColumnRate", "Rate", false},
    {"ColumnTimeLeft", "Time left", false},
    {"ColumnState", "State", false},
    {"ButtonCancelTransfer", "Cancel", false},
    {"LabelReceiveFolder", "Received files go to:", false},
    {"ButtonChangeFolder", "Change...", false},
    {"ButtonDefaultFolder", "Default", false},
    {"FolderDialogTitle", "Folder for received files", false},
    {"FolderNotKept", "The folder cannot be kept.", false},
    {"State_connecting", "connecting", false},
    {"State_waiting", "waiting", false},
    {"State_running", "running", false},
    {"State_done", "done", false},
    {"State_declined", "declined", false},
    {"State_failed", "failed", false},
    {"State_cancelled", "cancelled", false},
    {"CaptionOffer", "Files offered", false},
    {"OfferText", "%1 offers %2 file(s), %3:", false},
    {"OfferMore", "... and %1 more", false},
    {"ButtonAccept", "Accept", false},
    {"ButtonDecline", "Decline", false},
    {"TrayOffer", "%1 offers files", false},
    {"TrayCaption", "File transfer", false},
    {"TrayReceived", "Files from %1 arrived", false},
    {"TraySent", "Files sent to %1", false},
    {"TrayEnded", "Transfer with %1 ended: ", false},
    {"CaptionKeyWarning", "The key has changed", false},
    {"KeyWarningText",
     "%1 shows another key than the one you accepted before. It may have a new installation, or "
     "someone else may pose as it: ask its user before you accept the new key.",
     false},
    {"KeyAcceptedBefore", "Accepted before:", false},
    {"KeyShownNow", "Shown now:", false},
    {"ButtonTrustKey", "Accept the new key", false},
    {"ButtonRefuseKey", "Refuse", false},
    {"Notify_FilesFrom", "Files from", false},
    {"Notify_FilesReceived", "Files received from", false},
    {"Notify_FilesSent", "Files sent to", false},
    {"Notify_TransferEnded", "Transfer ended with", false},
    {"Notify_Accept", "Accept", false},
    // Why a transfer ended, as the wing and its peers say it (see
    // comm/files/TTransferReasons); a text ending in ": " leads figures.
    {"Reason_KeyChanged", "the peer's key has changed", false},
    {"Reason_KeyNotAnnounced", "a key other than the one announced", false},
    {"Reason_ReceiverKey", "the receiver's key is not the one it announced", false},
    {"Reason_NoHello", "a peer that never said hello", false},
    {"Reason_UnknownPeer", "an unknown peer", false},
    {"Reason_NotQuorvane", "not a Quorvane user", false},
    {"Reason_NoFile", "no file to send", false},
    {"Reason_TooManyFiles", "too many files at once", false},
    {"Reason_NoAnswer", "the peer does not answer", false},
    {"Reason_ReceiverBrokeOff", "the receiver broke off", false},
    {"Reason_SenderBrokeOff", "the sender broke off", false},
    {"Reason_Withdrawn", "the sender withdrew the offer", false},
    {"Reason_Closed", "the peer closed the connection", false},
    {"Reason_DiskFull", "the disk is full", false},
    {"Reason_NoSpace", "not enough free space: ", false},
    {"Reason_BadName", "a name that would leave the folder", false},
    {"Reason_Stalled", "nothing moved for 30 s", false},
    {"Reason_Declined", "declined", false},
    {"Reason_Cancelled", "cancelled", false},
};

} // namespace

const char* LanguageSectionName(QVLanguageSection section) {
    switch (section) {
    case QVLanguageSection::Lang:
        return "Lang";
    case QVLanguageSection::QuorvaneMainForm:
        return "QuorvaneMainForm";
    case QVLanguageSection::OptionsForm:
        return "OptionsForm";
    case QVLanguageSection::MessageForm:
        return "MessageForm";
    case QVLanguageSection::FileTransfers:
        return "FileTransfers";
    }
    return "";
}

std::span<const QVLanguageKey> LanguageKeys(QVLanguageSection section) {
    switch (section) {
    case QVLanguageSection::Lang:
        return LangKeys;
    case QVLanguageSection::QuorvaneMainForm:
        return MainFormKeys;
    case QVLanguageSection::OptionsForm:
        return OptionsFormKeys;
    case QVLanguageSection::MessageForm:
        return MessageFormKeys;
    case QVLanguageSection::FileTransfers:
        return FileTransferKeys;
    }
    return {};
}
