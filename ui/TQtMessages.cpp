#include "ui/TQtMessages.h"

#include "comm/manager/TQVMan.h"
#include "comm/messages/TMessagesLanguage.h"
#include "net/ManagerState.h"
#include "platform/AppPaths.h"
#include "settings/TQVLanguage.h"
#include "settings/TQVSettingsRepository.h"
#include "ui/QVText.h"
#include "ui/TQVAboutBox.h"
#include "ui/TQVMessageForm.h"
#include "ui/TQuorvaneMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

TQtMessages::TMainPort::TMainPort(TQVMan& man, TQuorvaneMainForm& form)
    : Man(man), Form(form), EditEntry(form.QVSMSEdit), MemoEntry(form.QVSMSMemo) {}

// Asks for the panel's own hidden flag, so the answer does not change when the whole main window
// is hidden in the tray.
bool TQtMessages::TMainPort::EntryPanelVisible() const {
    return !Form.QVSMSEditP->isHidden();
}

// The entry panel and the status bar take turns: showing one hides the other.
void TQtMessages::TMainPort::SetEntryPanelVisible(bool visible) {
    Form.QVSMSEditP->setVisible(visible);
    Form.statusBar()->setVisible(!visible);
}

bool TQtMessages::TMainPort::MessageButtonDown() const {
    return Form.AMessage->isChecked();
}

void TQtMessages::TMainPort::SetMessageButtonDown(bool down) {
    Form.AMessage->setChecked(down);
}

void TQtMessages::TMainPort::ChangeStatusBarText(const std::string& text) {
    Man.StatusBar().ChangeStatusBarText(true, text);
}

void TQtMessages::TMainPort::BringUp() {
    Form.RestoreFromTray();
}

TQtMessages::TQtMessages(TQVMan& man, TQVSettingsRepository& repository,
                         TQuorvaneMainForm& mainForm, TQVMessageForm& messageForm)
    : Man(man), MainForm(mainForm), MessageForm(messageForm), Host(man), Main(man, mainForm),
      Core(Host, *this, Main, messageForm, man.ViewMode()),
      Filter([this](TKey key, Qt::KeyboardModifiers modifiers) {
          // The core's call takes the key alone, so the modifiers are stored first, ready for code
          // that runs during that call.
          Modifiers = modifiers;
          return Core.ShortCut.QuorvaneEventsShortCut(key);
      }) {
    // Host keeps just the address of the manager's log.
    Host.Log = &man.MessagesLog();
    // Has to come before SmilesOf, which takes the smiles from the repository.
    repository.LoadSmiles(man.AppDir(), AppPaths::DataDir());
    Core.Form.Builder().SetSmiles(SmilesOf(repository));
    Core.Form.Builder().SetLoader(
        SmilesFolderLoader(AppPaths::Resource("Smiles", man.AppDir(), AppPaths::DataDir())));
    messageForm.SetModel(&Core.Form);
    RegisterMessageHandlers(man, Core.Handlers);
    CopyEntryHints();

    // These callbacks capture this, so they must not be called after this object is gone; the
    // destructor clears them.
    mainForm.OnMessage = [this] { Core.Form.MessageButtonClick(); };
    mainForm.OnViewMessages = [this] { MessageForm.BringUp(); };
    mainForm.OnMultiLine = [this](bool multiLine) { MessageForm.SetMultiLine(multiLine); };
}

// The manager and both windows are held by reference and may live longer than this object.
// Whatever the constructor hooked into them is emptied here, so that a late command or click finds
// no handler instead of a destroyed one.
TQtMessages::~TQtMessages() {
    for (TCommandWord w :
         {TCommandWord::Message, TCommandWord::ChatMessage, TCommandWord::ReceiveMessage})
        Man.SetCommandHandler(w, {});
    MainForm.OnMessage = nullptr;
    MainForm.OnViewMessages = nullptr;
    MainForm.OnMultiLine = nullptr;
    MessageForm.SetModel(nullptr);
}

// Loads two sections of the language file: the main form's gives the chat and receive texts, the
// message form's gives the labels and buttons of the message window. An empty file name leaves the
// present texts as they are.
void TQtMessages::ApplyLanguage(const std::string& languageFile) {
    if (languageFile.empty())
        return;
    const std::string path =
        TQVLanguage::LanguageFilePath(Man.AppDir(), AppPaths::DataDir(), languageFile);
    const auto main = TQVLanguage::LoadSection(path, QVLanguageSection::QuorvaneMainForm);
    Core.Commands.SetTexts(ChatTextsFrom(main));
    Host.ReceiveMessage = ReceiveMessageTextFrom(main);
    const auto form = TQVLanguage::LoadSection(path, QVLanguageSection::MessageForm);
    Core.Form.SetTexts(MessageTextsFrom(form));
    // A key missing from the section falls back to the English word, so without a "ButtonOK" entry
    // the button reads "OK". A key that is present but empty gives an empty text.
    auto text = [&form](const char* key, const char* fallback) {
        auto it = form.find(key);
        return QtText(it == form.end() ? std::string(fallback) : it->second);
    };
    MessageForm.SetButtonTexts(text("ButtonAnswer", "Answer"), text("ButtonDelete", "Delete"),
                               text("ButtonOK", "OK"), text("LabelMessages", "Messages"));
    // Copies what the main window shows at this moment, so the main window has to be translated
    // before this method is called.
    CopyEntryHints();
}

void TQtMessages::CopyEntryHints() {
    // Enter and Alt+Enter send from the chat view's entry as from the main
    // window's: both say so in the same words.
    MessageForm.QVSMSEdit->setPlaceholderText(MainForm.QVSMSEdit->placeholderText());
    MessageForm.QVSMSEdit->setToolTip(MainForm.QVSMSEdit->toolTip());
    MessageForm.QVSMSEdit->setAccessibleDescription(MainForm.QVSMSEdit->accessibleDescription());
    MessageForm.QVSMSMemo->setPlaceholderText(MainForm.QVSMSMemo->placeholderText());
    MessageForm.QVSMSEdit->setAccessibleName(MainForm.QVSMSEdit->accessibleName());
    MessageForm.QVSMSMemo->setAccessibleName(MainForm.QVSMSMemo->accessibleName());
}

bool TQtMessages::AboutBoxOpen() const {
    return MainForm.AboutBoxOpen();
}

void TQtMessages::CloseAboutBox() {
    // The pointer is null when there is no box to close.
    if (TQVAboutBox* about = MainForm.AboutBoxWindow())
        about->close();
}

bool TQtMessages::OptionsVisible() const {
    return MainForm.OptionsDialogVisible();
}

void TQtMessages::HideToTray() {
    // The whole program goes to the tray, the message window with it.
    MessageForm.hide();
    MainForm.HideToTray();
}

void TQtMessages::Help() {
    MainForm.AHelp->trigger();
}

bool TQtMessages::CallButtonEnabled() const {
    return MainForm.SBCall->isEnabled();
}
bool TQtMessages::CallButtonDown() const {
    return MainForm.ATalk->isChecked();
}
void TQtMessages::SetCallButtonDown(bool down) {
    MainForm.ATalk->setChecked(down);
}

void TQtMessages::TalkToggle() {
    // The callback may be unset, and calling an empty one would throw.
    if (MainForm.OnTalk)
        MainForm.OnTalk();
}

void TQtMessages::FocusUserList() {
    MainForm.MyListView->setFocus(Qt::OtherFocusReason);
}

// No device is asked: the enabled state of the volume slider is the answer, so disabling the
// slider for another reason would change it too.
bool TQtMessages::SoundCardPresent() const {
    return MainForm.QVSndTrackBar->isEnabled();
}
void TQtMessages::ToggleSoundMute() {
    // click acts like the user's own click: it flips the box, emits its signals and does nothing
    // while the box is disabled.
    MainForm.QVSndMuteUnMuteCB->click();
}
void TQtMessages::ToggleMicMute() {
    MainForm.QVMicMuteUnMuteCB->click();
}
int TQtMessages::SoundTrackBar() const {
    return MainForm.QVSndTrackBar->value();
}
void TQtMessages::SetSoundTrackBar(int p) {
    // Qt clamps the value to the slider's range, so a step past either end stops at the end.
    MainForm.QVSndTrackBar->setValue(p);
}
int TQtMessages::MicTrackBar() const {
    return MainForm.QVMicTrackBar->value();
}
void TQtMessages::SetMicTrackBar(int p) {
    MainForm.QVMicTrackBar->setValue(p);
}

bool TQtMessages::MessageButtonEnabled() const {
    return MainForm.SBSMS->isEnabled();
}
void TQtMessages::MessageAction() {
    Core.Form.MessageButtonClick();
}
bool TQtMessages::MultiLineMessages() const {
    return MainForm.MIMultiLineMessage->isChecked();
}

int TQtMessages::RowCount() const {
    return MainForm.MyListView->count();
}
int TQtMessages::CurrentRow() const {
    // Qt gives -1 when no row is current.
    return MainForm.MyListView->currentRow();
}
void TQtMessages::SelectRow(int row) {
    // Ctrl is held for Ctrl+Up and Ctrl+Down: without an explicit command
    // the list would add the row to the selection instead of moving it.
    MainForm.MyListView->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// Goes through the whole list, so the old mark need not be known. With three rows and row 1, rows
// 0 and 2 are cleared and row 1 is marked; a row outside the list, such as -1, clears them all.
void TQtMessages::SetDropHighlight(int row) {
    // One row carries the mark that shows the selection while the focus is
    // in an entry; it moves with the selection.
    for (int other = 0; other < Man.UserList().Count(); ++other)
        Man.UserList().SetDropTarget(other, other == row);
}
void TQtMessages::SyncListSelection() {
    MainForm.SyncListSelection();
}

void TQtMessages::ToggleRowCheck(int row) {
    // item returns null for a row outside the list, and then nothing changes.
    if (QListWidgetItem* item = MainForm.MyListView->item(row))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

std::vector<std::string> TQtMessages::CheckedAddresses() const {
    return Man.UserList().CheckedAddresses();
}

void TQtMessages::RefreshUserList() {
    MainForm.MIRefreshUserList->trigger();
}
bool TQtMessages::Talking() const {
    return Man.State() == ManagerState::Talking;
}
bool TQtMessages::MessageWindowVisible() const {
    return MessageForm.isVisible();
}
bool TQtMessages::MessageWindowActive() const {
    return MessageForm.isActiveWindow();
}

void TQtMessages::BringMainWindowToTop() {
    // raise changes only the stacking order; activateWindow is what asks for the keyboard focus.
    MainForm.raise();
    MainForm.activateWindow();
}

void TQtMessages::BringMessageWindowToTop() {
    MessageForm.BringUp();
}
