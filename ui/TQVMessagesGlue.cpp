/*
 * Ties the message core to the widgets. The core sees the program through two faces built here:
 * the port, which gives it the main window's entries, entry panel and message button, and the glue
 * object itself, which answers the shortcut questions and carries out the shortcut actions. Key
 * presses enter through Filter, which records the modifiers and hands the key to Core.ShortCut.
 * Button and menu callbacks of the main window lead to the message window's model or the window
 * itself. Nearly all state is read from the widgets at the moment of the call, so the glue keeps
 * little of its own beyond the modifiers.
 */
#include "ui/TQVMessagesGlue.h"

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

// The two entry adapters wrap the form's own line edit and memo, so the form must have created
// both widgets before the port is built.
TQVMessagesGlue::TMainPort::TMainPort(TQVMan& man, TQuorvaneMainForm& form)
    : Man(man), Form(form), EditEntry(form.QVSMSEdit), MemoEntry(form.QVSMSMemo) {}

bool TQVMessagesGlue::TMainPort::EntryPanelVisible() const {
    // isHidden() reports the panel's own hidden flag. isVisible() would also turn false while the
    // whole window is hidden, for example in the tray, and the panel would then count as closed.
    return !Form.QVSMSEditP->isHidden();
}

void TQVMessagesGlue::TMainPort::SetEntryPanelVisible(bool visible) {
    Form.QVSMSEditP->setVisible(visible);
    // The entry panel and the status bar take turns: showing one hides the other, so the two calls
    // belong together.
    Form.statusBar()->setVisible(!visible);
}

bool TQVMessagesGlue::TMainPort::MessageButtonDown() const {
    return Form.AMessage->isChecked();
}

void TQVMessagesGlue::TMainPort::SetMessageButtonDown(bool down) {
    Form.AMessage->setChecked(down);
}

void TQVMessagesGlue::TMainPort::ChangeStatusBarText(const std::string& text) {
    Man.StatusBar.ChangeStatusBarText(true, text);
}

void TQVMessagesGlue::TMainPort::BringUp() {
    Form.RestoreFromTray();
}

// Host, Main and Core are built in the order the class declares them, and Core takes references to
// the other two, so that order must stay. Core also receives this object while Filter and
// Modifiers do not exist yet.
TQVMessagesGlue::TQVMessagesGlue(TQVMan& man, TQVSettingsRepository& repository,
                                 TQuorvaneMainForm& mainForm, TQVMessageForm& messageForm)
    : Man(man), MainForm(mainForm), MessageForm(messageForm), Host(man), Main(man, mainForm),
      Core(Host, *this, Main, messageForm, man.ViewMode),
      Filter([this](qv::TKey key, Qt::KeyboardModifiers modifiers) {
          // AltDown() and CtrlDown() answer from this copy, so it has to be stored before the core
          // looks at the key. Otherwise a shortcut would be judged by the modifiers of the
          // previous key press.
          Modifiers = modifiers;
          return Core.ShortCut.QuorvaneEventsShortCut(key);
      }) {
    Host.Log = &man.MessagesLog;
    // The smiles are read into the repository first, because SmilesOf() on the next line takes
    // them from there.
    repository.LoadSmiles(man.AppDir, AppPaths::DataDir());
    Core.Form.Builder().SetSmiles(qv::SmilesOf(repository));
    Core.Form.Builder().SetLoader(
        qv::SmilesFolderLoader(AppPaths::Resource("Smiles", man.AppDir, AppPaths::DataDir())));
    messageForm.SetModel(&Core.Form);
    qv::RegisterMessageHandlers(man, Core.Handlers);
    CopyEntryHints();

    mainForm.OnMessage = [this] { Core.Form.MessageButtonClick(); };
    mainForm.OnViewMessages = [this] { MessageForm.BringUp(); };
    mainForm.OnMultiLine = [this](bool multiLine) { MessageForm.SetMultiLine(multiLine); };
}

// Undoes the constructor's wiring. The handlers and callbacks point into this object and its Core,
// while the manager and both windows are only referenced and may live on, so each link is cut
// before the members go.
TQVMessagesGlue::~TQVMessagesGlue() {
    for (TCommandWord w :
         {TCommandWord::Message, TCommandWord::ChatMessage, TCommandWord::ReceiveMessage})
        Man.SetCommandHandler(w, {});
    MainForm.OnMessage = nullptr;
    MainForm.OnViewMessages = nullptr;
    MainForm.OnMultiLine = nullptr;
    MessageForm.SetModel(nullptr);
}

// Reads two sections of one language file: the main window's for the chat and receipt texts, the
// message window's for its captions. An empty file name returns before any text is touched.
void TQVMessagesGlue::ApplyLanguage(const std::string& languageFile) {
    if (languageFile.empty())
        return;
    const std::string path =
        TQVLanguage::LanguageFilePath(Man.AppDir, AppPaths::DataDir(), languageFile);
    const auto main = TQVLanguage::LoadSection(path, QVLanguageSection::QuorvaneMainForm);
    Core.Commands.SetTexts(qv::ChatTextsFrom(main));
    Host.ReceiveMessage = qv::ReceiveMessageTextFrom(main);
    const auto form = TQVLanguage::LoadSection(path, QVLanguageSection::MessageForm);
    Core.Form.SetTexts(qv::MessageTextsFrom(form));
    // The English fallback is used only when the key is absent. A key that is present with an
    // empty text gives an empty caption.
    auto text = [&form](const char* key, const char* fallback) {
        auto it = form.find(key);
        return QtText(it == form.end() ? std::string(fallback) : it->second);
    };
    MessageForm.SetButtonTexts(text("ButtonAnswer", "Answer"), text("ButtonDelete", "Delete"),
                               text("ButtonOK", "OK"), text("LabelMessages", "Messages"));
    // Copies what the main window's entries show at this moment, so the main window must already
    // have its new language when this method is called.
    CopyEntryHints();
}

void TQVMessagesGlue::CopyEntryHints() {
    // Enter and Alt+Enter send from the chat view's entry as from the main
    // window's: both say so in the same words.
    MessageForm.QVSMSEdit->setPlaceholderText(MainForm.QVSMSEdit->placeholderText());
    MessageForm.QVSMSMemo->setPlaceholderText(MainForm.QVSMSMemo->placeholderText());
    MessageForm.QVSMSEdit->setAccessibleName(MainForm.QVSMSEdit->accessibleName());
    MessageForm.QVSMSMemo->setAccessibleName(MainForm.QVSMSMemo->accessibleName());
}

bool TQVMessagesGlue::AboutBoxOpen() const {
    return MainForm.AboutBoxOpen();
}

void TQVMessagesGlue::CloseAboutBox() {
    if (TQVAboutBox* about = MainForm.AboutBoxWindow())
        about->close();
}

bool TQVMessagesGlue::OptionsVisible() const {
    return MainForm.OptionsDialogVisible();
}

void TQVMessagesGlue::HideToTray() {
    // The whole program goes to the tray, the message window with it.
    MessageForm.hide();
    MainForm.HideToTray();
}

void TQVMessagesGlue::Help() {
    MainForm.AHelp->trigger();
}

bool TQVMessagesGlue::CallButtonEnabled() const {
    return MainForm.SBCall->isEnabled();
}
bool TQVMessagesGlue::CallButtonDown() const {
    return MainForm.ATalk->isChecked();
}
void TQVMessagesGlue::SetCallButtonDown(bool down) {
    // Changes only the checked mark of the talk action. Starting or ending a talk goes through
    // TalkToggle().
    MainForm.ATalk->setChecked(down);
}

void TQVMessagesGlue::TalkToggle() {
    if (MainForm.OnTalk)
        MainForm.OnTalk();
}

void TQVMessagesGlue::FocusUserList() {
    MainForm.MyListView->setFocus(Qt::OtherFocusReason);
}

bool TQVMessagesGlue::SoundCardPresent() const {
    // The volume slider's enabled state stands for the sound card, so code that enables or
    // disables the slider also decides what the shortcuts see here.
    return MainForm.QVSndTrackBar->isEnabled();
}
void TQVMessagesGlue::ToggleSoundMute() {
    // click() acts like a real mouse click: it emits clicked() as well as flipping the box, and
    // does nothing while the box is disabled.
    MainForm.QVSndMuteUnMuteCB->click();
}
void TQVMessagesGlue::ToggleMicMute() {
    MainForm.QVMicMuteUnMuteCB->click();
}
int TQVMessagesGlue::SoundTrackBar() const {
    return MainForm.QVSndTrackBar->value();
}
void TQVMessagesGlue::SetSoundTrackBar(int p) {
    MainForm.QVSndTrackBar->setValue(p);
}
int TQVMessagesGlue::MicTrackBar() const {
    return MainForm.QVMicTrackBar->value();
}
void TQVMessagesGlue::SetMicTrackBar(int p) {
    MainForm.QVMicTrackBar->setValue(p);
}

bool TQVMessagesGlue::MessageButtonEnabled() const {
    return MainForm.SBSMS->isEnabled();
}
void TQVMessagesGlue::MessageAction() {
    Core.Form.MessageButtonClick();
}
bool TQVMessagesGlue::MultiLineMessages() const {
    return MainForm.MIMultiLineMessage->isChecked();
}

int TQVMessagesGlue::RowCount() const {
    return MainForm.MyListView->count();
}
int TQVMessagesGlue::CurrentRow() const {
    return MainForm.MyListView->currentRow();
}
void TQVMessagesGlue::SelectRow(int row) {
    // Ctrl is held for Ctrl+Up and Ctrl+Down: without an explicit command
    // the list would add the row to the selection instead of moving it.
    MainForm.MyListView->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TQVMessagesGlue::SetDropHighlight(int row) {
    // One row carries the mark that shows the selection while the focus is
    // in an entry; it moves with the selection.
    for (int other = 0; other < Man.UserList.Count(); ++other)
        Man.UserList.SetDropTarget(other, other == row);
}
void TQVMessagesGlue::SyncListSelection() {
    MainForm.SyncListSelection();
}

void TQVMessagesGlue::ToggleRowCheck(int row) {
    // item() gives null for a row outside the list, so a call without a current row changes
    // nothing.
    if (QListWidgetItem* item = MainForm.MyListView->item(row))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

std::vector<std::string> TQVMessagesGlue::CheckedAddresses() const {
    std::vector<std::string> out;
    for (const TUserListRow& row : Man.UserList.AllRows())
        if (row.Checked)
            out.push_back(row.Address);
    return out;
}

void TQVMessagesGlue::RefreshUserList() {
    MainForm.MIRefreshUserList->trigger();
}
bool TQVMessagesGlue::Talking() const {
    return Man.ManagerState == ManagerState::Talking;
}
bool TQVMessagesGlue::MessageWindowVisible() const {
    return MessageForm.isVisible();
}
bool TQVMessagesGlue::MessageWindowActive() const {
    return MessageForm.isActiveWindow();
}

void TQVMessagesGlue::BringMainWindowToTop() {
    MainForm.raise();
    MainForm.activateWindow();
}

void TQVMessagesGlue::BringMessageWindowToTop() {
    MessageForm.BringUp();
}
