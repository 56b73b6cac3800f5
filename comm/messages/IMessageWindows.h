#pragma once
// What the message logic needs of the two windows beyond the state it keeps
// itself: their entries, visibility, focus and raising.

#include "comm/messages/IEntry.h"

#include <string>

namespace qv {

// The message and chat window.
class IMessageWindow {
public:
    virtual ~IMessageWindow() = default;
    virtual IEntry& Edit() = 0; // QVSMSEdit
    virtual IEntry& Memo() = 0; // QVSMSMemo
    // The entry that takes typing: the one-line edit, or the multi-line one
    // while that is shown instead.
    IEntry& ShownEntry() { return Edit().Visible() ? Edit() : Memo(); }
    virtual bool IsVisible() const = 0;
    virtual bool IsActive() const = 0;
    // Restore if minimised, show, bring to the top and to the foreground.
    virtual void BringUp() = 0;
    virtual void FocusOkButton() = 0;
    // The window re-reads the model's captions, counter and button states.
    virtual void StateChanged() = 0;
    virtual void ScrollChatToEnd() = 0;
};

// The main window's side: its entry panel and message button.
class IMainWindowPort {
public:
    virtual ~IMainWindowPort() = default;
    virtual IEntry& Edit() = 0; // QVSMSEdit
    virtual IEntry& Memo() = 0; // QVSMSMemo
    IEntry& ShownEntry() { return Edit().Visible() ? Edit() : Memo(); }
    virtual bool EntryPanelVisible() const = 0; // QVSMSEditP
    // Opening the entry panel hides the status bar; closing it shows it.
    virtual void SetEntryPanelVisible(bool visible) = 0;
    virtual bool MessageButtonDown() const = 0; // SBSMS
    virtual void SetMessageButtonDown(bool down) = 0;
    virtual void ChangeStatusBarText(const std::string& temporaryText) = 0;
    // Restore if minimised or hidden, bring to the top and to the foreground.
    // A front end without windows has nothing to bring forward.
    virtual void BringUp() {}
};

} // namespace qv
