/*
 * Checks that an error reported off the GUI thread returns at once and becomes a visible box only
 * when GUI events run.
 */
#include "platform/TMessageBox.h"
#include "platform/TextCodec.h"
#include "ui/TQtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {
QMessageBox* OpenBox() {
    // Hidden boxes are passed over, so a null result means that none is on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}
} // namespace

TEST(GuiMessageBox, AnAudioThreadsErrorAppearsWithoutWaitingForTheUser) {
    TQtMessageBox sink;
    // The reporting thread returns at once, before the GUI thread ran.
    std::thread audio(
        [] { ShowMessageBox(Utf8ToCp1251("Ошибка!"), Utf8ToCp1251("Неверный формат данных")); });
    audio.join();
    EXPECT_EQ(OpenBox(), nullptr);

    QMessageBox* box = nullptr;
    // qWaitFor runs the event loop, which gives the reported error its chance to appear within ten
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (box = OpenBox()) != nullptr; }, 10000));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Ошибка!"));
    EXPECT_EQ(box->text(), QString::fromUtf8("Неверный формат данных"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->close();
}
