#include "ui/TQtFileTransfers.h"

#include "comm/files/TFileTransfers.h"
#include "comm/files/TTransferRate.h"
#include "platform/TextCodec.h"
#include "ui/TQuorvaneMainForm.h"

#include <QPushButton>

namespace {

QString Utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Fingerprints in groups of four, easier to read aloud to the other side.
QString Grouped(const std::string& hex) {
    QString out;
    for (std::size_t i = 0; i < hex.size(); i += 4)
        out += (i ? (i % 32 == 0 ? "\n" : " ") : "") + Utf8(hex.substr(i, 4));
    return out;
}

} // namespace

TQtFileTransfers::TQtFileTransfers(TFileTransfers& files, TQuorvaneMainForm& mainForm)
    : Files(files), MainForm(mainForm), Transfers(files, &mainForm) {
    Files.SetView(this);
}

TQtFileTransfers::~TQtFileTransfers() {
    Files.SetView(nullptr);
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
            names += QString("\n  ... and %1 more").arg(t.Files.size() - 10);
        auto* box = new QMessageBox(QMessageBox::Question, "Files offered",
                                    QString("%1 offers %2 file(s), %3:%4")
                                        .arg(peer)
                                        .arg(t.Files.size())
                                        .arg(Utf8(TTransferRate::SizeText(t.TotalBytes)))
                                        .arg(names),
                                    QMessageBox::NoButton, &MainForm);
        box->setObjectName(QString("QVOfferDialog%1").arg(t.Id));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        QPushButton* accept = box->addButton("Accept", QMessageBox::AcceptRole);
        box->addButton("Decline", QMessageBox::RejectRole);
        const unsigned id = t.Id;
        QObject::connect(box, &QMessageBox::finished, box, [this, box, accept, id] {
            if (box->clickedButton() == accept) {
                Files.Accept(id);
                Transfers.show();
                Transfers.raise();
            } else {
                Files.Decline(id);
            }
        });
        Offers[id] = box;
        box->show();
        MainForm.ShowTrayMessage("Files offered", peer + " offers files");
        return;
    }
    if (QMessageBox* box = OfferDialog(t.Id); box && t.State() != TTransferState::Waiting) {
        Offers.erase(t.Id);
        box->close(); // withdrawn by the sender, or cancelled
    }
    if (t.Finished() && t.State() != TTransferState::Declined) {
        const QString what =
            t.State() == TTransferState::Done
                ? QString(t.Incoming ? "Files from %1 arrived" : "Files sent to %1")
                : QString("Transfer with %1 ended: ") +
                      Utf8(t.Message().empty() ? TransferStateName(t.State()) : t.Message());
        MainForm.ShowTrayMessage("File transfer", what.arg(peer));
    }
}

void TQtFileTransfers::KeyChanged(const std::string& address, const std::string& nick,
                                  const std::string& pinned, const std::string& presented) {
    if (Warning)
        Warning->close();
    const QString who = Utf8(Cp1251ToUtf8(nick));
    auto* box = new QMessageBox(
        QMessageBox::Warning, "The key has changed",
        QString("%1 shows another key than the one you accepted before. It may have a new "
                "installation, or someone else may pose as it: ask its user before you accept "
                "the new key.\n\nAccepted before:\n%2\n\nShown now:\n%3")
            .arg(who, Grouped(pinned), Grouped(presented)),
        QMessageBox::NoButton, &MainForm);
    box->setObjectName("QVKeyWarning");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QPushButton* trust = box->addButton("Accept the new key", QMessageBox::AcceptRole);
    box->addButton("Refuse", QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(box->buttons().last()));
    QObject::connect(box, &QMessageBox::finished, box, [this, box, trust, address] {
        if (box->clickedButton() == trust)
            Files.TrustNewKey(address);
    });
    Warning = box;
    box->show();
}
