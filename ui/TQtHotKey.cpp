#include "ui/TQtHotKey.h"

#include "comm/manager/TQVMan.h"
#include "ui/QVText.h"
#include "ui/TQuorvaneMainForm.h"

#include <cstdio>

void TQtHotKey::Start(bool x11Display, bool waylandSession) {
    if (x11Display) {
        // Without the library there is simply no hot key, and nothing to say.
        Settle(Hook.Install() ? THotKeyWay::X11Hook : THotKeyWay::Unavailable, waylandSession);
        return;
    }
    if (!waylandSession) {
        Settle(THotKeyWay::Unavailable, waylandSession);
        return;
    }
    Portal.OnActivated = [this] { MainForm.RestoreFromTray(); };
    Portal.Start("restore", "Bring Quorvane to the front", "CTRL+ALT+n",
                 [this, waylandSession](bool bound) {
                     Settle(THotKeyWays::For(false, bound), waylandSession);
                 });
}

void TQtHotKey::Settle(THotKeyWay way, bool waylandSession) {
    Current = way;
    if (!Ways.ShouldTell(way, waylandSession))
        return;
    const std::string text = MainForm.KeptText("StatusBarMessage_NoHotKey");
    Man.StatusBar().ChangeStatusBarText(false, text);
    std::fprintf(stderr, "Quorvane: %s\n", QtText(text).toLocal8Bit().constData());
}
