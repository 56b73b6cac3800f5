#include "ui/TQtFileTransfers.h"

#include "comm/files/TFileTransfers.h"
#include "comm/files/TTransferRate.h"
#include "comm/present/TDesktopNotices.h"
#include "platform/TextCodec.h"
#include "ui/FingerprintText.h"
#include "ui/TQuorvaneMainForm.h"

#include <QPushButton>

namespace {

QString Utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

TQtFileTransfers::TQtFileTransfers(TFileTransfers& files, TQuorvaneMainForm& mainForm,
                                   TDesktopNotices* notices)
    : Files(files), MainForm(mainForm), Notices(notices), Transfers(files, &mainForm) {
    Files.SetView(this);
    if (Notices) {
        Notices->OnAcceptFiles = [this](unsigned id) { Answer(id, true); };
        Notices->OnDeclineFiles = [this](unsigned id) { Answer(id, false); };
        Notices->OnShowTransfers = [this] { ShowWindow(); };
    }
}

TQtFileTransfers::~TQtFileTransfers() {
    if (Notices) {
        Notices->OnAcceptFiles = nullptr;
        Notices->OnDeclineFiles = nullptr;
        Notices->OnShowTransfers = nullptr;
    }
    Files.SetView(nullptr);
}

void TQtFileTransfers::ShowWindow() {
    Transfers.show();
    Transfers.raise();
    Transfers.activateWindow();
}

void TQtFileTransfers::Answer(unsigned id, bool accept) {
    if (!(accept ? Files.Accept(id) : Files.Decline(id)))
        return; // answered already, or withdrawn
    if (QMessageBox* box = OfferDialog(id)) {
        Offers.erase(id);
        if (box->isVisible())
            box->close();
    }
    if (accept)
        ShowWindow();
}

void TQtFileTransfers::ApplyTexts(const TQVLanguage::Texts& texts) {
    Text.Apply(texts);
    Transfers.ApplyTexts(texts);
}

void TQtFileTransfers::TrayMessage(const QString& title, const QString& text) {
    if (!Notices || !Notices->WouldNotify())
        MainForm.ShowTrayMessage(title, text);
}

QMessageBox* TQtFileTransfers::OfferDialog(unsigned id) const {
    auto it = Offers.find(id);
    return it == Offers.end() ? nullptr : it->second.data();
}

void TQtFileTransfers::TransferChanged(const TTransfer& t) {
    if (Transfers.isVisible())
        Transfers.Refresh();
    const QString peer = Utf8(Cp1251ToUtf8(t.Peer));
    if (t.Incoming && t.State() == TTransferState::Waiting) {
        QString names;
        for (std::size_t i = 0; i < t.Files.size() && i < 10; ++i)
            names += "\n  " + Utf8(t.Files[i].Name);
        if (t.Files.size() > 10)
            names += "\n  " + Text("OfferMore").arg(t.Files.size() - 10);
        auto* box = new QMessageBox(QMessageBox::Question, Text("CaptionOffer"),
                                    Text("OfferText")
                                            .arg(peer, QString::number(t.Files.size()),
                                                 Utf8(TTransferRate::SizeText(t.TotalBytes))) +
                                        names,
                                    QMessageBox::NoButton, &MainForm);
        box->setObjectName(QString("QVOfferDialog%1").arg(t.Id));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        QPushButton* accept = box->addButton(Text("ButtonAccept"), QMessageBox::AcceptRole);
        box->addButton(Text("ButtonDecline"), QMessageBox::RejectRole);
        const unsigned id = t.Id;
        QObject::connect(box, &QMessageBox::finished, box, [this, box, accept, id] {
            // Closed by an answer given elsewhere: that one counts.
            if (OfferDialog(id) == box)
                Answer(id, box->clickedButton() == accept);
        });
        Offers[id] = box;
        box->show();
        TrayMessage(Text("CaptionOffer"), Text("TrayOffer").arg(peer));
        return;
    }
    if (QMessageBox* box = OfferDialog(t.Id); box && t.State() != TTransferState::Waiting) {
        Offers.erase(t.Id);
        box->close(); // withdrawn by the sender, or cancelled
    }
    if (t.Finished() && t.State() != TTransferState::Declined) {
        const QString what =
            t.State() == TTransferState::Done
                ? Text(t.Incoming ? "TrayReceived" : "TraySent").arg(peer)
                : Text("TrayEnded").arg(peer) +
                      (t.Message().empty()
                           ? Text(std::string("State_") + TransferStateName(t.State()))
                           : Utf8(Files.ReasonText(t.Message())));
        TrayMessage(Text("TrayCaption"), what);
    }
}

void TQtFileTransfers::KeyChanged(const std::string& address, const std::string& nick,
                                  const std::string& pinned, const std::string& presented) {
    if (Warning)
        Warning->close();
    const QString who = Utf8(Cp1251ToUtf8(nick));
    auto* box =
        new QMessageBox(QMessageBox::Warning, Text("CaptionKeyWarning"),
                        Text("KeyWarningText").arg(who) + "\n\n" + Text("KeyAcceptedBefore") +
                            "\n" + GroupedFingerprint(pinned) + "\n\n" + Text("KeyShownNow") +
                            "\n" + GroupedFingerprint(presented),
                        QMessageBox::NoButton, &MainForm);
    box->setObjectName("QVKeyWarning");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QPushButton* trust = box->addButton(Text("ButtonTrustKey"), QMessageBox::AcceptRole);
    box->addButton(Text("ButtonRefuseKey"), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(box->buttons().last()));
    QObject::connect(box, &QMessageBox::finished, box, [this, box, trust, address] {
        if (box->clickedButton() == trust)
            Files.TrustNewKey(address);
    });
    Warning = box;
    box->show();
}
