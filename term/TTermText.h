// Text on its way to the terminal: Windows-1251 becomes UTF-8, and every
// control character becomes visible (^[ for ESC, ^? for DEL...), so that a
// peer cannot move the cursor or change colours on the user's screen.
#pragma once

#include <string>
#include <string_view>

namespace TermText {

std::string Visible(std::string_view cp1251);

} // namespace TermText
