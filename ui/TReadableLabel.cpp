/*
 * Paints a label's text directly, recomputing its readable colour from the current palette on each
 * repaint.
 */
#include "ui/TReadableLabel.h"

#include "ui/QVReadable.h"

#include <QPainter>

QColor TReadableLabel::ShownColour() const {
    return Readable(Meaning, palette().color(backgroundRole()));
}

void TReadableLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(ShownColour());
    painter.setFont(font());
    // Only alignment flags go in, so setWordWrap() would not wrap this text.
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}
