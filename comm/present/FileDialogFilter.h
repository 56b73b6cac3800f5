#pragma once
// File dialog filters: the language files and the settings describe them
// the Windows way, "name|pattern|name|pattern", with patterns joined by ";".
// The desktop's dialog wants "name (pattern pattern);;name (pattern)".

#include <string>
#include <string_view>

// A name without a pattern after it ends the list, as a Windows dialog
// ignores it; a pair without a name shows its pattern as the name.
std::string NameFilters(std::string_view windowsFilter);
