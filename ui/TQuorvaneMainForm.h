#pragma once
#include "comm/manager/IMainWindowView.h"
#include "comm/manager/ITrayView.h"
#include "comm/manager/IWindowPlacement.h"
#include "comm/peers/TUserListModel.h"
#include "comm/present/THintTracker.h"
#include "comm/present/TMainFormModel.h"
#include "comm/present/TSoundControls.h"
#include "comm/present/TStatusBarModel.h"
#include "comm/voice/TVoiceActions.h"

#include "ui/TElidedLabel.h"
#include "ui/TQVAboutBox.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QSystemTrayIcon;
class QToolButton;
class TLevelMeterWidget;
class TBaseSound;
class TQVMan;
class TQVOptionsForm;

// The main window: the user list, the control panel with the talk,
// conference, radio and message buttons, the sound controls and level
// meters, the status bar, the hidden message entry, the menus and the tray
// icon. It shows the manager's state and forwards the user's actions.
class TQuorvaneMainForm : public QMainWindow,
                          public IUserListObserver,
                          public IStatusBarView,
                          public ITrayView,
                          public IMainWindowView,
                          public IWindowPlacement,
                          public ISoundControlsView,
                          public IVoiceActionsView {
    Q_OBJECT
public:
    explicit TQuorvaneMainForm(TQVMan& man, QWidget* parent = nullptr);
    ~TQuorvaneMainForm() override;

    // Hooks the window into the manager's views and fills the list.
    void Attach();
    void SetOptionsForm(TQVOptionsForm* options) { Options = options; }
    // The mixer behind the volume controls, once the sound card is open.
    void SetMixer(TBaseSound& mixer);
    // The mixer reports a change made elsewhere (call on the GUI thread).
    void MixerChanged();

    // Language texts of the main window; false for keys it does not know.
    bool ApplyText(const QString& key, const QString& text);
    // The kept status and chat texts (8-bit), with their built-in values.
    std::string KeptText(const std::string& key) const;
    // Every kept text by its key, as a language section.
    std::map<std::string, std::string> KeptTextTable() const { return KeptTexts.toStdMap(); }

    // What other parts of the program do for the window's commands.
    std::function<void()> OnTalk;
    // The left button (no password) and the right button (the typed one;
    // empty while a conference runs, which the right button then leaves).
    std::function<void()> OnConference;
    std::function<void(const std::string& password)> OnConferenceRightButton;
    std::function<void()> OnRadio;
    std::function<void()> OnSpeaker;
    std::function<void()> OnListener;
    std::function<void()> OnMessage;
    std::function<void()> OnViewMessages;
    // The chat view's entry of the message window, for "/msg" from the menu.
    std::function<void(const std::string& text)> FillChatEntry;
    std::function<void(bool multiLine)> OnMultiLine;
    std::function<void()> OnExit;
    // Files or folders to offer to the peer of a row that is a copy of
    // ours (its menu, or what was dropped on it); the transfers window.
    std::function<void(const std::string& address, const std::vector<std::string>& paths)>
        OnSendFiles;
    std::function<void()> OnShowTransfers;
    // A balloon from the tray icon, where there is one.
    void ShowTrayMessage(const QString& title, const QString& text);
    // Asks for the conference password; empty when cancelled.
    std::function<std::string()> AskConferencePassword;
    std::string AskPasswordInBox();

    bool AboutBoxOpen() const { return !AboutBox.isNull(); }
    TQVAboutBox* AboutBoxWindow() const { return AboutBox.data(); }
    // A tray holds the icon, as the main timer last saw it.
    bool HasTray() const;
    // Where the display reports panels that come and go, TrayAvailable()
    // follows those reports and `changed` runs after each; elsewhere the
    // main timer keeps looking.
    void WatchTray(std::function<void()> changed);
    // The window can be closed for real only after Exit.
    bool HideOnClose = true;
    void ShowAbout();
    void ShowOptions();
    void RestoreFromTray();
    void HideToTray();
    void SetOpacityPosition(bool enabled, int position);
    void SyncListSelection();

    // IUserListObserver
    void OnRowInserted(int index, const TUserListRow& row) override;
    void OnRowRemoved(int index, const TUserListRow& row) override;
    void OnRowChanged(int from, int to, const TUserListRow& row) override;
    void OnCleared() override;
    // IStatusBarView
    void ShowStatusText(const std::string& text) override;
    // ITrayView
    void SetTrayIcon(TrayAction action, int image, const std::optional<std::string>& tip) override;
    // A new tip on the picture shown now.
    void UpdateTrayTip(const std::string& tip) { SetTrayIcon(TrayAction::Modify, TrayImage, tip); }
    int TrayPicture() const { return TrayImage; }
    QString TrayTip() const;
    // IMainWindowView
    void SetRefreshCommandEnabled(bool enabled) override;
    void MinimizeApplication() override;
    bool OptionsDialogVisible() const override;
    void ShowSoundIcons(bool playing, bool recording) override;
    void DrawLevelMeters(const TMeterPicture& input, const TMeterPicture& output) override;
    void SetCallButtonEnabled(bool enabled) override;

    // IWindowPlacement
    bool TrayAvailable() const override;
    bool TrayChangesReported() const override { return TrayWatched; }
    TWindowPlace WindowPlace() const override;
    void MoveWindow(TWindowMove move) override;

    // IVoiceActionsView
    void ShowVoiceControls(const TVoiceActionState& state) override;
    void PopupRadioMenu() override;

    // ISoundControlsView
    void ShowSoundBar(bool visible, int position) override;
    void ShowMicBar(bool visible, int position) override;
    bool MicTicked() const override;
    void SetMicTicked(bool ticked) override;
    int MicBarPosition() const override;
    void SetRecordingLines(const std::vector<std::string>& names, int current) override;
    void SetMicHint(const std::string& name) override;

    // The widgets and actions, by the names the rest of the program uses.
    QListWidget* MyListView = nullptr;
    TElidedLabel* MyStatusBar = nullptr;
    QToolButton *SBCall = nullptr, *SBConference = nullptr, *SBRadio = nullptr, *SBSMS = nullptr;
    QLabel *Snd = nullptr, *Mic = nullptr;
    QSlider *QVSndTrackBar = nullptr, *QVMicTrackBar = nullptr;
    TLevelMeterWidget *QVInVoiceI = nullptr, *QVOutVoiceI = nullptr;
    QCheckBox *QVSndMuteUnMuteCB = nullptr, *QVMicMuteUnMuteCB = nullptr;
    QWidget* QVSMSEditP = nullptr;
    QLineEdit* QVSMSEdit = nullptr;
    QPlainTextEdit* QVSMSMemo = nullptr;
    QAction *ATalk = nullptr, *AConference = nullptr, *ARadio = nullptr, *AMessage = nullptr;
    QAction *AExit = nullptr, *AAbout = nullptr, *AImIsAbsent = nullptr, *AOptions = nullptr;
    QAction *AHelp = nullptr, *AViewMessage = nullptr, *ARunOnStartUp = nullptr;
    QAction *MIRefreshUserList = nullptr, *MIMixer = nullptr, *MIAlwaysOnTop = nullptr;
    QAction *MIDisableSoundMessages = nullptr, *MIMultiLineMessage = nullptr;
    QAction *MISpeaker = nullptr, *MIListener = nullptr, *QVCallMI = nullptr,
            *QVSendMessageMI = nullptr;
    QMenu *SysTrayPopupMenu = nullptr, *RadioPopupMenu = nullptr, *QVUserContextPM = nullptr;
    QAction *QVSendFilesMI = nullptr, *QVSendFolderMI = nullptr, *MITransfers = nullptr;
    // The address of the current row when it is a copy of ours; empty else.
    std::string CurrentQuorvaneAddress() const;
    bool DropFiles(QEvent* event);
    QMenu* QVSoundInMixerLinesPM = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildCentral();
    QWidget* BuildControlPanel();
    void BuildAccessibility();
    void DescribeMenuKeys();
    QAction* Action(const char* key, const QString& text, const QKeySequence& shortcut = {});
    QListWidgetItem* MakeItem(const TUserListRow& row) const;
    void FillItem(QListWidgetItem* item, const TUserListRow& row) const;
    void TalkFromMenu();
    void MessageFromMenu();
    void ToggleAlwaysOnTop();
    void ToggleRunOnStartUp();
    void ToggleDisableSounds();
    void ToggleAbsent();
    void ToggleMultiLine();
    void OpenHelp();
    void OpenMixer();
    void ConferenceRightClick();
    void TrayActivated(int reason);
    bool ShowHint(const QPoint& position);
    void UpdateMinimumSize();
    void QueueMinimumSize();

    TQVMan& Man;
    std::unique_ptr<TSoundControls> SoundControls;
    TMainFormModel Model;
    THintTracker HintTracker;
    QString LastHint;
    // The line a copy of ours adds to its row's hint.
    QString FilesHint = "Quorvane: files can be sent (menu, or drop them here)";
    QPointer<TQVAboutBox> AboutBox;
    TQVOptionsForm* Options = nullptr;
    QMap<QString, std::function<void(const QString&)>> TextTargets;
    QMap<std::string, std::string> KeptTexts;
    int TrayImage = -1;
    bool TrayAdded = false;
    bool TrayWatched = false;
    bool TrayThere = false; // while watched: the tray as last reported
    bool Mirroring = false;
    bool SoundPlaying = false, MicRecording = false; // as the pictures show them
    bool Snapping = false;
};
