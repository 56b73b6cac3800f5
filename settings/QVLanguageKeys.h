#pragma once
// Every interface text that a language file can replace, with its English
// default, by section.

#include <array>
#include <span>

enum class QVLanguageSection { Lang, QuorvaneMainForm, OptionsForm, MessageForm };

inline constexpr std::array<QVLanguageSection, 4> LanguageSections = {
    QVLanguageSection::Lang, QVLanguageSection::QuorvaneMainForm, QVLanguageSection::OptionsForm,
    QVLanguageSection::MessageForm};

struct QVLanguageKey {
    const char* Key;
    const char* Default;
    // Kept texts are stored by their window for later use (status bar, chat
    // help, captions) instead of being shown at once.
    bool Kept;
};

const char* LanguageSectionName(QVLanguageSection section);
std::span<const QVLanguageKey> LanguageKeys(QVLanguageSection section);
