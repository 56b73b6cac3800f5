#include "ui/TQVAboutBox.h"
#include "ui/TQVArtwork.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <set>

namespace {
// One fixed pixel format makes alpha readable and lets two renderings be compared byte by byte.
QImage Render(const QIcon& icon, int side) {
    return icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels more than half opaque, so faint antialiased edges do not make an empty picture
// look filled.
int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}
} // namespace

TEST(GuiArtwork, EveryListImageIsDrawnAndTheyDiffer) {
    std::set<QByteArray> seen;
    for (int i = 0; i < TQVArtwork::ListImageCount; ++i) {
        const QImage small = Render(TQVArtwork::ListImage(i), 16);
        ASSERT_EQ(small.size(), QSize(16, 16)) << i;
        EXPECT_GT(OpaquePixels(small), 30) << "image " << i << " is nearly empty at 16 px";
        // High-DPI: a 64-pixel copy is drawn afresh, not scaled up.
        EXPECT_GT(OpaquePixels(Render(TQVArtwork::ListImage(i), 64)), 16 * OpaquePixels(small) / 2);
        // The byte array copies the pixels, so the set stays valid after the image goes out of
        // scope. Equal pictures collapse into one entry.
        seen.insert(
            QByteArray(reinterpret_cast<const char*>(small.constBits()), small.sizeInBytes()));
    }
    // 9 and 11 repeat the listener and speaker pictures for the radio menu.
    EXPECT_GE(seen.size(), 16u);
    // An index past the list gives a null icon instead of failing.
    EXPECT_TRUE(TQVArtwork::ListImage(18).isNull());
    EXPECT_FALSE(TQVArtwork::ApplicationIcon().isNull());
}

TEST(GuiAboutBox, LabelsLinksAndClosing) {
    TQVAboutBox about("Quorvane Free [olga]", "1.0.0 ");
    about.setProperty("QVNoOpen", true);
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.size(), QSize(374, 114));
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.Version->text(), "Version 1.0.0 ");
    EXPECT_EQ(about.Version->pos(), QPoint(16, 87));
    EXPECT_EQ(about.License->text(), "License: GPL-3.0-or-later");
    EXPECT_LE(about.License->geometry().bottom(), about.height() - 2);
    // The values stand at their design places at the default font.
    const std::pair<QLabel*, QPoint> places[] = {
        {about.findChild<QLabel*>("MyName"), {202, 12}},
        {about.findChild<QLabel*>("AideName"), {256, 32}},
        {about.Mail_Addr, {224, 52}},
        {about.Home_Page, {232, 72}},
    };
    for (const auto& [label, place] : places) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), place) << label->objectName().toStdString();
    }
    for (QLabel* label : about.findChildren<QLabel*>())
        EXPECT_LE(label->geometry().right(), about.width() - 2)
            << label->objectName().toStdString();

    const QUrl mail = about.MailUrl();
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), TQVAboutBox::MailAddress);
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded),
              "Quorvane Free [olga]_v1.0.0 ");

    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QSignalSpy opened(&about, &TQVAboutBox::LinkOpened);
    QTest::mouseMove(about.windowHandle(), about.Mail_Addr->geometry().center());
    EXPECT_TRUE(about.Mail_Addr->font().underline());
    QTest::mouseMove(about.windowHandle(), about.Home_Page->geometry().center());
    EXPECT_FALSE(about.Mail_Addr->font().underline());
    EXPECT_TRUE(about.Home_Page->font().underline());
    QTest::mouseClick(about.Home_Page, Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toUrl(), QUrl(TQVAboutBox::HomePageAddress));
    EXPECT_TRUE(about.isVisible()); // a link does not close the box

    QTest::mouseClick(about.Version, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());

    about.show();
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
}
