// The program-wide key filter on real widgets: each press reaches the
// handler once, actions' shortcuts come first, a handled key never reaches
// the widget.

#include "ui/TQVShortCutFilter.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

TEST(ShortCutFilter, SeesEachKeyOnceAfterActionsAndCanConsumeIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    int actionRuns = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence("Ctrl+Q"));
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++actionRuns; });

    std::vector<std::pair<TKey, bool>> seen; // key, Ctrl held
    TQVShortCutFilter filter([&](TKey key, Qt::KeyboardModifiers mods) {
        seen.push_back({key, bool(mods & Qt::ControlModifier)});
        return key == TKey::F9 || key == TKey::Enter;
    });
    filter.Install();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    // Through the window, as the platform delivers keys: shortcuts first.
    QWindow* w = window.windowHandle();
    QTest::keyClick(w, Qt::Key_X);
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_F9);
    QTest::keyClick(w, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);

    EXPECT_EQ(edit->text(), "x");
    EXPECT_EQ(actionRuns, 1);
    const std::vector<std::pair<TKey, bool>> expected = {
        {TKey::Other, false}, {TKey::Enter, false}, {TKey::F9, false}, {TKey::Up, true}};
    EXPECT_EQ(seen, expected);
}
