#include "comm/present/TStatusBarModel.h"

void TStatusBarModel::Show(const std::string& text) {
    ShownText = text;
    if (View)
        View->ShowStatusText(text);
}

void TStatusBarModel::ChangeStatusBarText(bool temporary, const std::string& text) {
    if (temporary) {
        // A second temporary text during the hold must not become the text
        // that comes back.
        if (Hold == 0)
            Permanent = ShownText;
        Show(text);
        Hold = HoldTicks;
    } else {
        Show(text);
        Permanent = text;
    }
}

void TStatusBarModel::Tick() {
    if (Hold == 0)
        return;
    if (Hold == 1)
        Show(Permanent);
    --Hold;
}
