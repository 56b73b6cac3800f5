// A key's fingerprint as people read it: in groups of four, eight groups a
// line, easier to read aloud to the other side and to compare.
#pragma once

#include <QString>
#include <string>

inline QString GroupedFingerprint(const std::string& hex) {
    QString out;
    for (std::size_t i = 0; i < hex.size(); i += 4)
        out += (i ? (i % 32 == 0 ? "\n" : " ") : "") + QString::fromStdString(hex.substr(i, 4));
    return out;
}
