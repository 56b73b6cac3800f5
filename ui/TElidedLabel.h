#pragma once
#include <QLabel>

// A one-line label that ends a text too long for it with an ellipsis and
// offers the whole text as its tip, instead of cutting it off at the edge:
// a status line in a longer language or a larger font.
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text as drawn at the label's width.
    QString ShownText() const;
    // Less than the text: the layout does not widen the window for a status line.
    QSize minimumSizeHint() const override;
    // Call after setText: the tip holds the text while it does not fit.
    void UpdateTip();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};
