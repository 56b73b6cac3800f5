#pragma once
// The engine's error boxes in the window front end.

#include "platform/TMessageBox.h"

// Installs itself as the process's message box sink for its lifetime. The
// audio threads report errors from inside their loops, so Show only queues
// the box on the GUI thread and returns at once: waiting for the user there
// could deadlock against a GUI thread that waits for that stream to stop.
class TQtMessageBox final : public TMessageBox {
public:
    TQtMessageBox();
    ~TQtMessageBox() override;
    TQtMessageBox(const TQtMessageBox&) = delete;
    TQtMessageBox& operator=(const TQtMessageBox&) = delete;

    // Caption and text are 8-bit Windows-1251, as everywhere in the core.
    void Show(const std::string& caption, const std::string& text, Icon icon) override;
};
