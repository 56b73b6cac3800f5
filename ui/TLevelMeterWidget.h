#pragma once
#include "sound/TLevelMeter.h"

#include <QWidget>
#include <functional>

// One level indicator: paints the lines the core's meter geometry yields,
// pixel for pixel in a 7 x 70 field, inside a small sunken frame.
class TLevelMeterWidget : public QWidget {
    Q_OBJECT
public:
    explicit TLevelMeterWidget(QWidget* parent = nullptr);
    void SetPicture(const TMeterPicture& picture);
    const TMeterPicture& Picture() const { return Shown; }

    // A left button pressed or released at a height inside the meter.
    std::function<void(int y)> OnPress;

    static constexpr int Frame = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TMeterPicture Shown;
};
