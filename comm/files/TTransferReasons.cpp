#include "comm/files/TTransferReasons.h"

#include "platform/TextCodec.h"

namespace TransferReasons {

std::string Shown(const std::string& english, const TQVLanguage::Texts& texts) {
    for (const QVLanguageKey& key : LanguageKeys(QVLanguageSection::FileTransfers)) {
        const std::string_view name = key.Key, text = key.Default;
        if (!name.starts_with("Reason_"))
            continue;
        // A text that ends in ": " leads a reason with its figures after it.
        const bool lead = text.ends_with(": ");
        if (lead ? !english.starts_with(text) : english != text)
            continue;
        const auto translated = texts.find(key.Key);
        if (translated == texts.end())
            return english;
        return Cp1251ToUtf8(translated->second) + english.substr(text.size());
    }
    return english;
}

} // namespace TransferReasons
