/*
 * Steps back and forth through typed texts without losing edits: an entry that differs from the
 * stored text at Position is added beside it. Position equal to the size means past the newest
 * text, where Down gives an empty entry.
 */
#include "comm/messages/TEntryHistory.h"

void TEntryHistory::Append(std::string text) {
    Texts.push_back(std::move(text));
    Position = Texts.size();
}

void TEntryHistory::Clear() {
    Texts.clear();
    Position = 0;
}

std::string TEntryHistory::Up(const std::string& entry) {
    if (Texts.empty())
        return entry;
    if (AtEnd()) {
        // A typed text is kept as the newest, so the first step back shows it.
        if (!entry.empty())
            Texts.push_back(entry);
        Position = Texts.size() - 1;
        return Texts[Position];
    }
    if (entry != Texts[Position]) {
        Texts.insert(Texts.begin() + long(Position) + 1, entry);
        return Texts[Position];
    }
    if (Position > 0)
        --Position;
    return Texts[Position];
}

std::string TEntryHistory::Down(const std::string& entry) {
    if (AtEnd()) {
        if (!entry.empty()) {
            Texts.push_back(entry);
            Position = Texts.size();
        }
        return {};
    }
    if (entry != Texts[Position]) {
        Texts.insert(Texts.begin() + long(Position) + 1, entry);
        // With a, b stored and a edited to x, Down stores a, x, b and goes from 0 to 2, showing b
        // rather than the edit.
        Position += 2;
    } else {
        ++Position;
    }
    return AtEnd() ? std::string() : Texts[Position];
}
