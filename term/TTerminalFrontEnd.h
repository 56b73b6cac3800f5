// The terminal face of the program: prints, one line per event with a
// stable first word, what the windows would show, and turns lines of input
// into the main window's actions. Lines starting with ":" are commands;
// every other line is typed text, as if entered in the message entry.
//
// Output lines:
//   ROW+ ADDRESS icon=N checked=C CAPTION    a row appeared
//   ROW- ADDRESS CAPTION                     a row went away
//   ROW~ ADDRESS icon=N checked=C CAPTION    a row changed (icon, caption...)
//   ROWS cleared                             the list was emptied (refresh)
//   QUORVANE ADDRESS CAPTION                 the row's peer is a copy of ours
//   QUORVANE- ADDRESS                        ... and no longer says so
//   USER ADDRESS icon=N checked=C state=S CAPTION, then USERS N known=K
//                                            (:users; K counts the registry)
//   STATUS TEXT, TRAY ACTION icon=N [tip=TEXT], CAPTION TEXT,
//   REFRESH enabled|disabled, ICONS Snd|SndNE Mic|MicNE, MINIMIZE,
//   READY ..., INFO ..., EXIT
//   NOTIFY call|message|chat|offer|transfer SUMMARY: BODY   where the window would notify
//                                            (lines of the body joined by " / ")
#pragma once

#include "comm/manager/IMainWindowView.h"
#include "comm/manager/ITrayView.h"
#include "comm/peers/TUserListModel.h"
#include "comm/present/INoticeView.h"
#include "comm/present/TStatusBarModel.h"

#include <cstdio>
#include <functional>
#include <set>
#include <string>

class TQVMan;

class TTerminalFrontEnd : public IUserListObserver,
                          public IStatusBarView,
                          public ITrayView,
                          public IMainWindowView,
                          public INoticeView {
public:
    TTerminalFrontEnd(TQVMan& man, std::FILE* out);

    // Hooks the front end into the manager's views.
    void Attach();

    // One line of input (UTF-8, without its line end).
    void HandleLine(const std::string& line);

    // The actions behind the commands; the caller decides how they end.
    std::function<void()> OnExit;
    // Saves the settings after :nick.
    std::function<void(const std::string& nick)> OnNickChosen;
    // Typed text, Windows-1251, as the message entry would send it.
    std::function<void(const std::string& text)> OnTypedText;
    // Commands of other parts (name without ":", argument in Windows-1251); true
    // when the command was theirs.
    std::function<bool(const std::string& name, const std::string& argument)> OnCommand;
    // The same for commands whose argument names files: it comes as typed,
    // in UTF-8, as the file system names them. Asked first.
    std::function<bool(const std::string& name, const std::string& argument)> OnFileCommand;

    // Prints a line: prefix and text as they are, then a line end, flushed.
    void Print(const std::string& line);
    // While held, lines are written but flushed only when the hold ends.
    void HoldOutput(bool on);
    void Info(const std::string& text) { Print("INFO " + text); }
    void PrintCaption();
    void PrintUsers();

    // IUserListObserver
    void OnRowInserted(int index, const TUserListRow& row) override;
    void OnRowRemoved(int index, const TUserListRow& row) override;
    void OnRowChanged(int from, int to, const TUserListRow& row) override;
    void OnCleared() override;
    // IStatusBarView
    void ShowStatusText(const std::string& text) override;
    // ITrayView
    void SetTrayIcon(TrayAction action, int image, const std::optional<std::string>& tip) override;
    // IMainWindowView
    void SetRefreshCommandEnabled(bool enabled) override;
    void MinimizeApplication() override;
    bool OptionsDialogVisible() const override { return false; }
    void ShowSoundIcons(bool playing, bool recording) override;
    void DrawLevelMeters(const TMeterPicture&, const TMeterPicture&) override {}
    void SetCallButtonEnabled(bool) override {}
    // INoticeView: nobody sits in a window here, so every notice is printed.
    void ShowNotice(const TNotice& notice) override;
    void WithdrawNotice(TNoticeKind, unsigned) override {}
    bool UserInWindow() const override { return false; }
    void DemandAttention(bool) override {}

    static std::string HelpText();

private:
    void Command(const std::string& name, const std::string& argument);
    std::string RowText(const TUserListRow& row) const;
    // The QUORVANE lines, once per change of the mark (a refresh that shows
    // the row again says nothing new).
    void ShowQuorvaneMark(const TUserListRow& row);

    TQVMan& Man;
    std::FILE* Out;
    bool Holding = false;
    std::set<std::string> MarkedQuorvane;
};
