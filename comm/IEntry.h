#pragma once
// One of the four text entries (the single-line and the multi-line entry of
// the main window and of the message window), as the key handling and the
// message window logic see it. Text is 8-bit (Windows-1251).

#include <cstddef>
#include <string>

namespace qv {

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

// An entry that only holds its state: the terminal front end's entry, and
// the stand-in of tests.
class TTextEntry : public IEntry {
public:
    std::string Text() const override { return Content; }
    void SetText(const std::string& text) override {
        Content = text;
        Start = Content.size() < Start ? Content.size() : Start;
        Length = 0;
    }
    bool Visible() const override { return Shown; }
    bool HasFocus() const override { return Focused; }
    void SetFocus() override { Focused = true; }
    size_t SelectionStart() const override { return Start; }
    size_t SelectionLength() const override { return Length; }
    void SetSelection(size_t start, size_t length) override {
        Start = start > Content.size() ? Content.size() : start;
        Length = length > Content.size() - Start ? Content.size() - Start : length;
    }

    bool Shown = true;
    bool Focused = false;

private:
    std::string Content;
    size_t Start = 0;
    size_t Length = 0;
};

} // namespace qv
