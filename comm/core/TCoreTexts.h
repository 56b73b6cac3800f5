// The texts the core shows by itself, in the language the user chose: the
// status texts of talk, radio and conference, the quality text and the
// notices. Both front ends take them from here, so that a terminal started
// with a Russian language file says its status lines in Russian too.
#pragma once

#include "settings/TQVLanguage.h"

struct TVoiceTexts;
struct TNoticeTexts;

namespace CoreTexts {

// From the main window's section of a language; a key the section lacks
// keeps the text it had.
void Apply(const TQVLanguage::Texts& mainForm, TVoiceTexts& voice, TNoticeTexts& notices);
// The notices' texts of file transfer, from their own section.
void ApplyTransfers(const TQVLanguage::Texts& transfers, TNoticeTexts& notices);

} // namespace CoreTexts
