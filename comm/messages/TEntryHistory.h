#pragma once
// Texts sent with Enter in this run, and the browsing position through them.

#include <cstddef>
#include <string>
#include <vector>

class TEntryHistory {
public:
    void Append(std::string text); // and the position goes to the end
    void Clear();
    void ToEnd() { Position = Texts.size(); }

    bool Empty() const { return Texts.empty(); }
    const std::vector<std::string>& All() const { return Texts; }
    size_t PositionIndex() const { return Position; }
    bool AtEnd() const { return Position >= Texts.size(); }

    // One browsing step with the entry's current text; gives the text the
    // entry shows afterwards (empty at the end of the history).
    std::string Up(const std::string& entryText);
    std::string Down(const std::string& entryText);

private:
    std::vector<std::string> Texts;
    size_t Position = 0;
};
