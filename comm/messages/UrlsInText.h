#pragma once
// Finding web and mail addresses in shown text, and the rule for which of
// them a click may open.

#include <string>
#include <string_view>
#include <vector>

struct TLinkSpan {
    size_t Start;
    size_t Length;
};

// Addresses that start with http://, https://, ftp://, mailto: or www.
// (any case) and run to the next blank, control character, quote or angle
// bracket; trailing punctuation is left out.
std::vector<TLinkSpan> FindLinks(std::string_view text);

// What a click on the shown address opens ("www." gains "http://").
std::string LinkTarget(std::string_view shown);

// Only web and mail links may be handed to the desktop's opener, so that a
// peer's text can never make a click start a program or open a local file.
bool IsOpenableLink(std::string_view url);
