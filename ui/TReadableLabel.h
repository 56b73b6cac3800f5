#pragma once
#include <QColor>
#include <QLabel>

// A label whose text keeps its colour's meaning on any palette: it draws in
// the shade of that colour that reads on its background.
class TReadableLabel : public QLabel {
public:
    TReadableLabel(const QString& text, const QColor& meaning, QWidget* parent = nullptr)
        : QLabel(text, parent), Meaning(meaning) {}
    QColor ShownColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor Meaning;
};
