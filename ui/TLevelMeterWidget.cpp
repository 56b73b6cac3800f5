/*
 * Shows a level as a stack of ready-made horizontal lines and reports left clicks on it.
 * SetPicture stores the lines and requests a repaint, and paintEvent draws them inside the frame.
 * Presses and releases go out through OnPress in the same coordinates as the lines.
 */
#include "ui/TLevelMeterWidget.h"

#include "ui/QVReadable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

TLevelMeterWidget::TLevelMeterWidget(QWidget* parent) : QWidget(parent) {
    // For the 7 x 70 field and a frame of 2 this makes 11 x 75, one row more than field and frame
    // need.
    setFixedSize(TMeterPicture::Width + 2 * Frame, TMeterPicture::Height + 1 + 2 * Frame);
}

void TLevelMeterWidget::SetPicture(const TMeterPicture& picture) {
    Shown = picture;
    update();
}

void TLevelMeterWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Dark));
    // A one pixel pen draws one pixel past the rectangle's right and bottom, so without the shrink
    // those two sides would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.translate(Frame, Frame);
    painter.fillRect(QRect(0, 0, TMeterPicture::Width, TMeterPicture::Height),
                     palette().color(QPalette::Window));
    const QColor background = palette().color(QPalette::Window);
    for (const TMeterLine& line : Shown.Lines) {
        const QColor colour(line.R, line.G, line.B);
        // The threshold is a black and a white line: one of them always
        // shows. The bar's shades follow the palette.
        const bool threshold = colour == Qt::black || colour == Qt::white;
        // X1 is exclusive: X0 = 1 and X1 = 4 fill pixels 1, 2 and 3.
        painter.fillRect(QRect(line.X0, line.Y, line.X1 - line.X0, 1),
                         threshold ? colour
                                   : Readable(colour, background, ReadableColour::GraphicContrast));
    }
}

void TLevelMeterWidget::mousePressEvent(QMouseEvent* event) {
    // The height isn't clamped: a press on the top frame at y = 1 gives -1, so the receiver must
    // accept values outside the field.
    if (event->button() == Qt::LeftButton && OnPress)
        OnPress(static_cast<int>(event->position().y()) - Frame);
}

void TLevelMeterWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnPress)
        OnPress(static_cast<int>(event->position().y()) - Frame);
}
