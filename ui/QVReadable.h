/*
 * Reduces two Qt colours to 8-bit RGB, lets the core find a shade with at least the given
 * contrast, and returns it as an opaque colour, so any alpha is lost.
 */
#pragma once
// The core's readable shades for Qt colours.
#include "comm/present/ReadableColour.h"

#include <QColor>

inline QColor Readable(const QColor& colour, const QColor& background,
                       double minimum = ReadableColour::TextContrast) {
    const auto rgb = [](const QColor& c) {
        return ReadableColour::TRgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                    static_cast<uint8_t>(c.blue())};
    };
    const ReadableColour::TRgb shown = ReadableColour::On(rgb(colour), rgb(background), minimum);
    return QColor(shown.R, shown.G, shown.B);
}
