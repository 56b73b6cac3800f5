#pragma once
// Error boxes without an owner window. The GUI installs a sink that shows a
// box; without one the text goes to stderr as one line. Texts are
// Windows-1251 like every other text of the program; the sink converts them
// where they meet the screen.
#include <string>

class TMessageBox {
public:
    enum Icon { NoIcon, ErrorIcon };
    virtual ~TMessageBox() = default;
    virtual void Show(const std::string& caption, const std::string& text, Icon icon) = 0;

    // The sink used by ShowMessageBox; nullptr restores the stderr line.
    static void Install(TMessageBox* sink);
};

// Safe to call from any thread; the sink decides where the box appears.
void ShowMessageBox(const std::string& caption, const std::string& text,
                    TMessageBox::Icon icon = TMessageBox::ErrorIcon);
