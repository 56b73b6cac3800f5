// Under a dark palette the chat lines, the message counter and the level
// meter keep their colours' meanings in shades that read.
#include "comm/manager/TQVMan.h"
#include "comm/messages/TRichTextView.h"
#include "comm/present/ReadableColour.h"
#include "sound/TLevelMeter.h"
#include "ui/TLevelMeterWidget.h"
#include "ui/TQVArtwork.h"
#include "ui/TQVRichTextBrowser.h"
#include "ui/TQuorvaneMainForm.h"
#include "ui/TReadableLabel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

ReadableColour::TRgb Rgb(const QColor& c) {
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
            static_cast<uint8_t>(c.blue())};
}

QPalette Dark() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(42, 42, 42));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    return p;
}

// The colours of the characters of the view's first line.
QColor LineColour(TQVRichTextBrowser& view) {
    QTextCursor cursor(view.document()->firstBlock());
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().foreground().color();
}

TEST(GuiDarkPalette, ChatLinesReadAndFollowAPaletteChange) {
    TRichTextView lines;
    TQVRichTextBrowser view;
    view.SetView(&lines);
    lines.AppendPlainLine("<bob> hello", Colour::Navy);
    const QColor light = LineColour(view);
    EXPECT_EQ(light, QColor(0, 0, 128)); // navy reads on white as it is
    view.setPalette(Dark());
    const QColor dark = LineColour(view);
    EXPECT_GE(ReadableColour::Contrast(Rgb(dark), Rgb(Dark().color(QPalette::Base))),
              ReadableColour::TextContrast);
    EXPECT_GT(dark.blue(), dark.red()); // still blue
    view.SetView(nullptr);
}

TEST(GuiDarkPalette, CounterAndMeterRead) {
    TReadableLabel counter("3\\5", QColor(0, 0, 255));
    counter.setPalette(Dark());
    EXPECT_GE(ReadableColour::Contrast(Rgb(counter.ShownColour()), {53, 53, 53}),
              ReadableColour::TextContrast);

    TLevelMeterWidget meter;
    meter.setPalette(Dark());
    meter.SetPicture(LevelMeter::Draw(10)); // a loud level: a tall bar
    const QImage picture = meter.grab().toImage();
    // The bar's foot, drawn in the meter's deep blue, stands out from the window.
    const QColor foot = picture.pixelColor(TLevelMeterWidget::Frame + 1,
                                           TLevelMeterWidget::Frame + TMeterPicture::Height - 1);
    EXPECT_GE(ReadableColour::Contrast(Rgb(foot), {53, 53, 53}), ReadableColour::GraphicContrast);
    EXPECT_GT(foot.blue(), foot.red());
}

// The strongest contrast of a picture, laid on the window colour, with
// that colour.
double StrongestOn(const QPixmap& picture, const QColor& window) {
    QImage laid(picture.size(), QImage::Format_RGB32);
    laid.fill(window);
    QPainter(&laid).drawPixmap(0, 0, picture);
    double strongest = 1;
    for (int y = 0; y < laid.height(); ++y)
        for (int x = 0; x < laid.width(); ++x)
            strongest = std::max(strongest,
                                 ReadableColour::Contrast(Rgb(laid.pixelColor(x, y)), Rgb(window)));
    return strongest;
}

TEST(GuiDarkPalette, MonochromePicturesTakeTheTextColour) {
    using G = TQVArtwork::TGlyph;
    const QPalette light = QApplication::palette();
    TQVMan man;
    TQuorvaneMainForm form(man);
    QApplication::setPalette(Dark());
    QApplication::processEvents();
    const QColor window = Dark().color(QPalette::Window);
    for (const G glyph : {G::Mic, G::MicOff, G::Radio, G::Sound})
        EXPECT_GE(StrongestOn(TQVArtwork::Glyph(glyph).pixmap(18, 18), window),
                  ReadableColour::GraphicContrast)
            << int(glyph);
    // The pictures already shown are drawn again in the new colours.
    EXPECT_GE(StrongestOn(form.Mic->pixmap(), window), ReadableColour::GraphicContrast);
    QApplication::setPalette(light);
}

TEST(GuiDarkPalette, KeyboardFocusShowsOnTheSpeedButtons) {
    const QPalette light = QApplication::palette();
    QApplication::setPalette(Dark());
    TQVMan man;
    TQuorvaneMainForm form(man);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto picture = [](QWidget* w) {
        return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (QToolButton* button : {form.SBCall, form.SBConference, form.SBRadio, form.SBSMS}) {
        form.QVSndTrackBar->setFocus(Qt::TabFocusReason);
        const QImage away = picture(button);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        const QImage focused = picture(button);
        // Somewhere the focus mark stands out from what was there.
        double strongest = 1;
        for (int y = 0; y < away.height(); ++y)
            for (int x = 0; x < away.width(); ++x)
                strongest =
                    std::max(strongest, ReadableColour::Contrast(Rgb(away.pixelColor(x, y)),
                                                                 Rgb(focused.pixelColor(x, y))));
        EXPECT_GE(strongest, ReadableColour::GraphicContrast) << button->objectName().toStdString();
    }
    QApplication::setPalette(light);
}

} // namespace
