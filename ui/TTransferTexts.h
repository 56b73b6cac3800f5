// The texts of file transfer in the language the user chose (the language
// files' FileTransfers section), English until one is applied.
#pragma once

#include "settings/TQVLanguage.h"
#include "ui/QVText.h"

#include <QString>

class TTransferTexts {
public:
    TTransferTexts() : Texts(TQVLanguage::Defaults(QVLanguageSection::FileTransfers)) {}
    // A section as TQVLanguage::LoadSection gives it: every key, each with
    // the file's text or its default.
    void Apply(const TQVLanguage::Texts& texts) { Texts = texts; }
    QString operator()(const std::string& key) const {
        const auto it = Texts.find(key);
        return it == Texts.end() ? QString::fromStdString(key) : QtText(it->second);
    }

private:
    TQVLanguage::Texts Texts;
};
