// The window side of the transfers: an offer asks in a dialog with Accept
// and Decline, a changed key warns with both fingerprints, the tray says
// when a transfer ends, and the transfers window shows them all.
#pragma once

#include "comm/files/IFileTransfersView.h"
#include "ui/TQVTransfersForm.h"

#include <QMessageBox>
#include <QPointer>

#include <map>

class TFileTransfers;
class TQuorvaneMainForm;

class TQtFileTransfers : public IFileTransfersView {
public:
    TQtFileTransfers(TFileTransfers& files, TQuorvaneMainForm& mainForm);
    ~TQtFileTransfers() override;

    void TransferChanged(const TTransfer& transfer) override;
    void KeyChanged(const std::string& address, const std::string& nick, const std::string& pinned,
                    const std::string& presented) override;

    TQVTransfersForm& Window() { return Transfers; }
    // The dialog of an offer that waits; null once answered.
    QMessageBox* OfferDialog(unsigned id) const;
    QMessageBox* KeyWarning() const { return Warning; }

private:
    TFileTransfers& Files;
    TQuorvaneMainForm& MainForm;
    TQVTransfersForm Transfers;
    std::map<unsigned, QPointer<QMessageBox>> Offers;
    QPointer<QMessageBox> Warning;
};
