/*
 * Keeps an entry's text, selection, focus and visibility in plain members, and holds the selection
 * inside the text whatever is set.
 */
#pragma once

#include "comm/messages/IEntry.h"

// An entry that only holds its state: the terminal front end's entry, and
// the stand-in of tests.
class TTextEntry : public IEntry {
public:
    std::string Text() const override { return Content; }
    void SetText(const std::string& text) override {
        Content = text;
        // A shorter text pulls the start back to its end: start 5 becomes 3 when the text becomes
        // "abc".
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
        // Start is clamped first, so this subtraction cannot wrap below zero; on 5 characters, (3,
        // 9) gives length 2.
        Length = length > Content.size() - Start ? Content.size() - Start : length;
    }

    bool Shown = true;
    bool Focused = false;

private:
    std::string Content;
    size_t Start = 0;
    size_t Length = 0;
};
