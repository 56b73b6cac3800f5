// The restore key through a desktop portal on a private session bus (the
// test runs under dbus-run-session): a fake portal binds the shortcut and
// reports it pressed, or offers no global shortcuts at all.
#include "comm/manager/TQVMan.h"
#include "ui/TQtHotKey.h"
#include "ui/TQuorvaneMainForm.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Long enough for any loaded machine; the conditions end the waits.
constexpr int Patience = 60000;

struct PortalShortcuts : ::testing::Test {
    QProcess Portal;
    std::unique_ptr<TQVMan> Man;
    std::unique_ptr<TQuorvaneMainForm> Form;

    void SetUp() override {
        const auto config =
            std::filesystem::path(::testing::TempDir()) / ("portal_" + std::to_string(getpid()));
        std::filesystem::create_directories(config);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
        Portal.start(qEnvironmentVariable("QV_FAKE_PORTAL"), {});
        ASSERT_TRUE(Portal.waitForReadyRead(Patience));
        ASSERT_EQ(Portal.readLine().trimmed(), "READY");
        Man = std::make_unique<TQVMan>();
        Form = std::make_unique<TQuorvaneMainForm>(*Man);
        Form->Attach();
    }
    void TearDown() override {
        Form.reset();
        Man.reset();
        Portal.kill();
        Portal.waitForFinished();
    }
    void Tell(const char* member, const QVariant& argument) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                           "/org/freedesktop/portal/desktop",
                                                           "org.quorvane.test.FakePortal", member);
        call << argument;
        QDBusConnection::sessionBus().call(call);
    }
};
} // namespace

TEST_F(PortalShortcuts, TheRestoreKeyIsBoundAndBringsTheWindowBack) {
    TQtHotKey hotKey(*Man, *Form);
    hotKey.Start(false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Portal.canReadLine(); }, Patience));
    EXPECT_EQ(Portal.readLine().trimmed(), "BOUND restore CTRL+ALT+n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hotKey.Way() == THotKeyWay::Portal; }, Patience));
    EXPECT_TRUE(Form->MyStatusBar->text().isEmpty()); // nothing to tell

    Form->hide();
    Tell("Press", QString("restore"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->isVisible(); }, Patience));
}

TEST_F(PortalShortcuts, WithoutGlobalShortcutsTheUserIsToldAndTheWindowStays) {
    Tell("SetOffered", false);
    TQtHotKey hotKey(*Man, *Form);
    hotKey.Start(false, true);
    const QString told = QString::fromLatin1(Form->KeptText("StatusBarMessage_NoHotKey").c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->MyStatusBar->text() == told; }, Patience));
    EXPECT_EQ(hotKey.Way(), THotKeyWay::Unavailable);
    // Without a tray, closing leaves the window reachable.
    Form->show();
    Form->close();
    EXPECT_TRUE(Form->HasTray() ? Form->isHidden() : Form->isMinimized());
}
