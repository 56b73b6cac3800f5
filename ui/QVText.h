#pragma once
// Texts are 8-bit Windows-1251 in the core and UTF-8 only where they meet Qt.
#include "platform/TextCodec.h"

#include <QString>
#include <string>

inline QString QtText(const std::string& cp1251) {
    return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

inline std::string CoreText(const QString& text) {
    return Utf8ToCp1251(text.toStdString());
}
