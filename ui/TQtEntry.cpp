/*
 * Passes text, focus and selection calls straight to the wrapped Qt widget, converting text
 * between QString and the core's encoding on the way. Nothing is cached, so each getter reports
 * the widget's state at that moment.
 */
#include "ui/TQtEntry.h"

#include "ui/QVText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

std::string TQtLineEntry::Text() const {
    return CoreText(Edit->text());
}
void TQtLineEntry::SetText(const std::string& text) {
    Edit->setText(QtText(text));
}
bool TQtLineEntry::Visible() const {
    return !Edit->isHidden();
}
bool TQtLineEntry::HasFocus() const {
    return Edit->hasFocus();
}
void TQtLineEntry::SetFocus() {
    // This reason leaves the selection alone; QLineEdit selects all its text on Tab focus.
    Edit->setFocus(Qt::OtherFocusReason);
}

size_t TQtLineEntry::SelectionStart() const {
    // Without a selection Qt's selectionStart is -1, which would turn into a huge size_t.
    return size_t(Edit->hasSelectedText() ? Edit->selectionStart() : Edit->cursorPosition());
}

size_t TQtLineEntry::SelectionLength() const {
    return size_t(Edit->hasSelectedText() ? Edit->selectionLength() : 0);
}

void TQtLineEntry::SetSelection(size_t start, size_t length) {
    if (length == 0)
        Edit->setCursorPosition(int(start));
    else
        Edit->setSelection(int(start), int(length));
}

std::string TQtMemoEntry::Text() const {
    return CoreText(Memo->toPlainText());
}
void TQtMemoEntry::SetText(const std::string& text) {
    Memo->setPlainText(QtText(text));
}
bool TQtMemoEntry::Visible() const {
    return !Memo->isHidden();
}
bool TQtMemoEntry::HasFocus() const {
    return Memo->hasFocus();
}
void TQtMemoEntry::SetFocus() {
    Memo->setFocus(Qt::OtherFocusReason);
}

size_t TQtMemoEntry::SelectionStart() const {
    return size_t(Memo->textCursor().selectionStart());
}

size_t TQtMemoEntry::SelectionLength() const {
    const QTextCursor c = Memo->textCursor();
    return size_t(c.selectionEnd() - c.selectionStart());
}

void TQtMemoEntry::SetSelection(size_t start, size_t length) {
    QTextCursor c = Memo->textCursor();
    // Moves anchor and position together; for start 3 and length 4 the second call leaves the
    // anchor at 3 and the position at 7.
    c.setPosition(int(start));
    if (length > 0)
        c.setPosition(int(start + length), QTextCursor::KeepAnchor);
    // textCursor returned a copy; the widget changes only here.
    Memo->setTextCursor(c);
}
