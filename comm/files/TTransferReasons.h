// Why a transfer ended, in the user's language: the wing and its peers say
// it in English (a peer's refusal comes over the wire that way), and the
// reasons people meet most have texts in the language files. A reason
// without one (a system or TLS error) is shown as it came.
#pragma once

#include "settings/TQVLanguage.h"

#include <string>

namespace TransferReasons {

// `english`: a reason as the wing gives it; `texts`: the FileTransfers
// section of a language (Windows-1251). UTF-8, as file names are.
std::string Shown(const std::string& english, const TQVLanguage::Texts& texts);

} // namespace TransferReasons
