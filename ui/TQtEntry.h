/*
 * Adapts a single-line and a multi-line Qt editor to the one IEntry interface, so the core can
 * work with either without knowing Qt. Each adapter holds just a pointer to its widget and
 * forwards its calls there.
 */
#pragma once
// The core's view of a Qt text entry: text in Windows-1251, the entry's own
// visibility flag, focus and selection.

#include "comm/messages/IEntry.h"

class QLineEdit;
class QPlainTextEdit;

class TQtLineEntry : public IEntry {
public:
    explicit TQtLineEntry(QLineEdit* edit) : Edit(edit) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool Visible() const override;
    bool HasFocus() const override;
    void SetFocus() override;
    size_t SelectionStart() const override;
    size_t SelectionLength() const override;
    void SetSelection(size_t start, size_t length) override;

private:
    // Not owned: the widget must be valid whenever a method is called, as none checks the pointer.
    QLineEdit* Edit;
};

class TQtMemoEntry : public IEntry {
public:
    explicit TQtMemoEntry(QPlainTextEdit* memo) : Memo(memo) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool Visible() const override;
    bool HasFocus() const override;
    void SetFocus() override;
    size_t SelectionStart() const override;
    size_t SelectionLength() const override;
    void SetSelection(size_t start, size_t length) override;

private:
    QPlainTextEdit* Memo;
};
