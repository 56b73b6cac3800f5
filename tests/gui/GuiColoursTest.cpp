// In the default light palette the chat lines and the level meter show their
// colours exactly as designed, read back from the drawn widgets.
#include "comm/messages/TRichTextView.h"
#include "sound/TLevelMeter.h"
#include "ui/TLevelMeterWidget.h"
#include "ui/TQVRichTextBrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <set>

namespace {

// Every colour drawn in the rows [top, bottom) of the picture.
std::set<QRgb> ColoursIn(const QImage& image, int top, int bottom) {
    std::set<QRgb> seen;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y) & 0xFFFFFF);
    return seen;
}

TEST(GuiColours, ChatLinesShowTheirExactColours) {
    const struct {
        uint32_t Bgr;
        QRgb Rgb;
    } lines[] = {{Colour::Red, 0xFF0000},
                 {Colour::Teal, 0x008080},
                 {Colour::Navy, 0x000080},
                 {Colour::Green, 0x008000}};
    TRichTextView view;
    TQVRichTextBrowser browser;
    QFont big = browser.font();
    big.setPixelSize(24); // stems wide enough to have fully covered pixels
    big.setBold(true);
    browser.setFont(big);
    browser.resize(400, 300);
    browser.SetView(&view);
    for (const auto& line : lines)
        view.AppendPlainLine("MWMW HHHH", line.Bgr);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    const QImage picture =
        browser.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTextBlock block = browser.document()->firstBlock();
    for (const auto& line : lines) {
        const QRectF place = browser.document()->documentLayout()->blockBoundingRect(block);
        const std::set<QRgb> drawn = ColoursIn(picture, int(place.top()), int(place.bottom()));
        EXPECT_TRUE(drawn.count(line.Rgb)) << std::hex << line.Rgb;
        block = block.next();
    }
    browser.SetView(nullptr);
}

TEST(GuiColours, LevelMeterShowsTheCoresColours) {
    TLevelMeterWidget meter;
    const TMeterPicture loud = LevelMeter::Draw(255);
    meter.SetPicture(loud);
    const QImage picture = meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const TMeterLine& line : loud.Lines) {
        const QRgb shown =
            picture.pixel(TLevelMeterWidget::Frame + line.X0, TLevelMeterWidget::Frame + line.Y) &
            0xFFFFFF;
        EXPECT_EQ(shown, qRgb(line.R, line.G, line.B) & 0xFFFFFF) << "line at " << line.Y;
    }
}

} // namespace
