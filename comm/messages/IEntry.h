#pragma once
// One of the four text entries (the single-line and the multi-line entry of
// the main window and of the message window), as the key handling and the
// message window logic see it. Text is 8-bit (Windows-1251).

#include <cstddef>
#include <string>

class IEntry {
public:
    virtual ~IEntry() = default;

    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // The entry's own visibility flag: an entry inside a closed panel still
    // counts as visible, since the entry mode alone decides which one is used.
    virtual bool Visible() const = 0;
    virtual bool HasFocus() const = 0;
    virtual void SetFocus() = 0;
    virtual size_t SelectionStart() const = 0;
    virtual size_t SelectionLength() const = 0;
    // A zero length puts the caret at `start`.
    virtual void SetSelection(size_t start, size_t length) = 0;
    size_t CaretPosition() const { return SelectionStart() + SelectionLength(); }
};
