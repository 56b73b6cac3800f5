#pragma once
// Every interface text that a language file can replace, with its English
// default, by section.

#include <array>
#include <span>

// FileTransfers holds the texts of file transfer between copies of ours
// (its windows, dialogs, notices and the Options row), in a section of its
// own that readers of the other sections never look at.
enum class QVLanguageSection { Lang, QuorvaneMainForm, OptionsForm, MessageForm, FileTransfers };

inline constexpr std::array<QVLanguageSection, 5> LanguageSections = {
    QVLanguageSection::Lang, QVLanguageSection::QuorvaneMainForm, QVLanguageSection::OptionsForm,
    QVLanguageSection::MessageForm, QVLanguageSection::FileTransfers};

struct QVLanguageKey {
    const char* Key;
    const char* Default;
    // Kept texts are stored by their window for later use (status bar, chat
    // help, captions) instead of being shown at once.
    bool Kept;
};

const char* LanguageSectionName(QVLanguageSection section);
std::span<const QVLanguageKey> LanguageKeys(QVLanguageSection section);
