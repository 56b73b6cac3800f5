// Two copies of the wing in one process, over a real TLS 1.3 connection on
// the loopback, with the real windows: the offer's dialog, the transfers
// window and the changed key's warning. Screenshots of the three go to
// QV_SCREENSHOT_DIR when it is set.
#include "QVGuiFakes.h"
#include "comm/files/TFileTransfers.h"
#include "comm/present/TOptionsController.h"
#include "settings/TQVLanguage.h"
#include "ui/TQVOptionsForm.h"
#include "ui/TQtFileTransfers.h"
#include "ui/TQtGuiDispatcher.h"
#include "ui/TQuorvaneMainForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TSide {
    TQVMan Man;
    std::unique_ptr<TFileTransfers> Files;
    std::unique_ptr<TQuorvaneMainForm> Form;
    std::unique_ptr<TQtFileTransfers> Views;
};

class GuiFileTransfers : public ::testing::Test {
protected:
    void SetUp() override {
        Top = fs::path(::testing::TempDir()) / ("gui_files_" + std::to_string(getpid()));
        fs::remove_all(Top);
        fs::create_directories(Top);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((Top / "config").string()));
    }
    void TearDown() override {
        for (TSide* s : {&Alice, &Bob}) {
            s->Views.reset();
            s->Files.reset();
            s->Form.reset();
        }
        fs::remove_all(Top);
    }

    void Start(TSide& side, const std::string& name, const std::string& knownKeys = {}) {
        const fs::path dir = Top / name;
        fs::create_directories(dir);
        if (!knownKeys.empty())
            std::ofstream(dir / "KnownKeys.conf") << knownKeys;
        side.Man.Net().Nick = name;
        side.Files = std::make_unique<TFileTransfers>(side.Man.Peers(), side.Man.Notices(), Gui);
        side.Files->SetFolder((dir / "in").string());
        std::string error;
        ASSERT_TRUE(side.Files->Start(dir.string(), 0, error)) << error;
        side.Form = std::make_unique<TQuorvaneMainForm>(side.Man);
        side.Form->Attach();
        side.Views = std::make_unique<TQtFileTransfers>(*side.Files, *side.Form);
    }
    // Each knows the other at the loopback address, as the hello tells it.
    void Meet() {
        AnnouncePeer(Alice.Man, "127.0.0.1", "bob", ManagerState::Idle);
        AnnouncePeer(Bob.Man, "127.0.0.1", "alice", ManagerState::Idle);
        TExtensionHello a = Alice.Files->ExtensionPeers()->Own(),
                        b = Bob.Files->ExtensionPeers()->Own();
        a.Answer = b.Answer = true;
        Alice.Files->ExtensionPeers()->Received("127.0.0.1", b.Build());
        Bob.Files->ExtensionPeers()->Received("127.0.0.1", a.Build());
    }
    void Shot(QWidget* w, const char* name) {
        const QByteArray dir = qgetenv("QV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const fs::path p = Top / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    fs::path Top;
    TQtGuiDispatcher Gui{qApp};
    TSide Alice, Bob;
};

} // namespace

TEST_F(GuiFileTransfers, AnOfferIsAskedAndTheTransfersWindowShowsItDone) {
    Start(Alice, "alice");
    Start(Bob, "bob");
    Meet();
    const std::string data(3 << 20, 'q');
    std::string error;
    ASSERT_NE(Alice.Files->Send("127.0.0.1", {File("Отчёт.bin", data)}, error), 0u) << error;
    QMessageBox* offer = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (offer = Bob.Views->OfferDialog(1)) != nullptr; }, 30000));
    EXPECT_TRUE(offer->text().contains("alice offers 1 file(s), 3.0 MB"));
    EXPECT_TRUE(offer->text().contains(QString::fromUtf8("Отчёт.bin")));
    EXPECT_FALSE(fs::exists(Top / "bob" / "in")); // nothing before the answer
    Shot(offer, "transfer-offer");
    QPushButton* accept = nullptr;
    for (QAbstractButton* b : offer->buttons())
        if (b->text() == "Accept")
            accept = qobject_cast<QPushButton*>(b);
    ASSERT_NE(accept, nullptr);
    accept->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Bob.Files->Find(1) && Bob.Files->Find(1)->State() == TTransferState::Done; },
        30000));
    TQVTransfersForm& window = Bob.Views->Window();
    ASSERT_TRUE(window.isVisible());
    window.Refresh();
    QTableWidget* table = window.Table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 2)->text(), "3.0 MB");
    EXPECT_EQ(table->item(0, 6)->text(), "done");
    EXPECT_EQ(qobject_cast<QProgressBar*>(table->cellWidget(0, 3))->value(), 1000);
    EXPECT_FALSE(table->cellWidget(0, 7)->isEnabled());
    Shot(&window, "transfers-window");
    std::ifstream in(Top / "bob" / "in" / "Отчёт.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
}

TEST_F(GuiFileTransfers, AChangedKeyWarnsWithBothAndIsRefusedUntilAccepted) {
    const std::string old(64, 'a');
    Start(Alice, "alice");
    Start(Bob, "bob", old + " user@PC-alice\n");
    Meet();
    std::string error;
    const std::string note = File("note.txt", "hi");
    ASSERT_NE(Alice.Files->Send("127.0.0.1", {note}, error), 0u) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Bob.Views->KeyWarning() != nullptr; }, 30000));
    QMessageBox* warning = Bob.Views->KeyWarning();
    const QString shown = warning->text().remove(' ').remove('\n');
    EXPECT_TRUE(shown.contains(QString::fromStdString(old)));
    EXPECT_TRUE(shown.contains(QString::fromStdString(Alice.Files->Identity()->Fingerprint())));
    Shot(warning, "key-warning");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Alice.Files->Find(1) && Alice.Files->Find(1)->Finished(); }, 30000));
    EXPECT_EQ(Alice.Files->Find(1)->State(), TTransferState::Failed);
    for (QAbstractButton* b : warning->buttons())
        if (b->text() == "Accept the new key")
            b->click();
    ASSERT_NE(Alice.Files->Send("127.0.0.1", {note}, error), 0u) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Bob.Views->OfferDialog(2) != nullptr; }, 30000));
}

namespace {
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

TEST_F(GuiFileTransfers, RussianTextsReachTheOfferAndTheTransfersWindow) {
    Start(Alice, "alice");
    Start(Bob, "bob");
    Meet();
    const std::string russian = std::string(std::getenv("QV_TEST_APPDIR")) + "/Languages/QV_ru.lng";
    Bob.Views->ApplyTexts(TQVLanguage::LoadSection(russian, QVLanguageSection::FileTransfers));
    std::string error;
    ASSERT_NE(Alice.Files->Send("127.0.0.1", {File("a.txt", "1"), File("b.txt", "22")}, error), 0u)
        << error;
    QMessageBox* offer = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (offer = Bob.Views->OfferDialog(1)) != nullptr; }, 30000));
    EXPECT_EQ(offer->windowTitle(), "Вам предлагают файлы");
    EXPECT_TRUE(offer->text().startsWith("alice предлагает файлы (2), 3 B:"))
        << offer->text().toStdString();
    ASSERT_NE(ButtonNamed(offer, "Принять"), nullptr);
    QAbstractButton* decline = ButtonNamed(offer, "Отклонить");
    ASSERT_NE(decline, nullptr);
    decline->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Bob.Files->Find(1) && Bob.Files->Find(1)->Finished(); }, 30000));
    TQVTransfersForm& window = Bob.Views->Window();
    window.show();
    window.Refresh();
    EXPECT_EQ(window.windowTitle(), "Передача файлов");
    EXPECT_EQ(window.Table()->horizontalHeaderItem(5)->text(), "Осталось");
    EXPECT_EQ(window.Table()->item(0, 6)->text(), "отклонено");
    EXPECT_EQ(window.findChild<QPushButton*>("QVCancelTransfer1")->text(), "Отменить");
    EXPECT_FALSE(fs::exists(Top / "bob" / "in"));
}

TEST_F(GuiFileTransfers, TheOptionsPageChoosesTheFolderTheTransfersWindowShows) {
    Start(Bob, "bob");
    const std::string session = Bob.Files->ReceiveFolder(); // this run's, not stored
    TQVSettingsRepository repository;
    QVManagerSettings settings;
    settings.AppDir = (Top / "app").string();
    fs::create_directories(settings.AppDir);
    repository.RegistryFile = (Top / "app" / "registry.conf").string();
    TFakeOptionsHost host;
    TFakeAutoresponderAudio audio;
    TOptionsController controller(repository, settings, host);
    TQVOptionsForm options(controller, audio);
    options.FormCreate();
    options.SetFileTransfers(Bob.Files.get());
    QString offered;
    options.ChooseFolder = [&](const QString&, const QString&) { return offered; };
    const auto open = [&] {
        options.show();
        options.ShowPage(TQVOptionsForm::Network);
    };
    const fs::path conf = Top / "bob" / "Transfers.conf";
    const auto stored = [&] {
        std::ifstream in(conf);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    open();
    ASSERT_TRUE(options.QVReceiveFolderE->isVisible());
    EXPECT_EQ(options.QVReceiveFolderE->text().toStdString(), session);
    // The user's own key, for a peer whose copy warns that it changed.
    EXPECT_EQ(options.QVOwnKeyValue->text().remove(' ').remove('\n').toStdString(),
              Bob.Files->Identity()->Fingerprint());
    // A choice counts on Apply or OK, not before, and Cancel forgets it.
    const std::string chosen = (Top / "Приём").string();
    offered = QString::fromStdString(chosen);
    options.QVReceiveFolderB->click();
    EXPECT_EQ(options.QVReceiveFolderE->text(), offered);
    EXPECT_EQ(Bob.Files->ReceiveFolder(), session);
    Shot(&options, "options-receive-folder");
    options.QVCancleB->click();
    open();
    EXPECT_EQ(options.QVReceiveFolderE->text().toStdString(), session);
    options.QVReceiveFolderB->click();
    options.QVOkB->click();
    EXPECT_EQ(Bob.Files->ReceiveFolder(), chosen);
    EXPECT_EQ(stored(), "ReceiveFolder=" + chosen + "\n");
    // The transfers window shows the same folder, and a later start has it.
    Bob.Views->Window().show();
    EXPECT_EQ(Bob.Views->Window().findChild<QLabel*>("QVReceiveFolderLabel")->text().toStdString(),
              chosen);
    TQVMan man;
    TFileTransfers later(man.Peers(), man.Notices(), Gui);
    std::string error;
    ASSERT_TRUE(later.Start((Top / "bob").string(), 0, error)) << error;
    EXPECT_EQ(later.ReceiveFolder(), chosen);
    // Default goes back to the download folder, kept as no choice at all.
    open();
    options.QVDefaultFolderB->click();
    options.QVApplyB->click();
    EXPECT_EQ(Bob.Files->ReceiveFolder(), TReceiveFolder::DefaultFolder());
    EXPECT_EQ(stored(), "");
    // Nothing of it went into the program's settings.
    for (const auto& entry : fs::recursive_directory_iterator(Top / "app")) {
        std::ifstream in(entry.path());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).find("ReceiveFolder"),
                  std::string::npos)
            << entry.path();
    }
}
