// The window side of the transfers: an offer asks in a dialog with Accept
// and Decline (and, for a user who is not looking, in a desktop notice with
// the same buttons), a changed key warns with both fingerprints, the notice
// or else the tray says when a transfer ends, and the transfers window
// shows them all.
#pragma once

#include "comm/files/IFileTransfersView.h"
#include "ui/TQVTransfersForm.h"
#include "ui/TTransferTexts.h"

#include <QMessageBox>
#include <QPointer>

#include <map>

class TDesktopNotices;
class TFileTransfers;
class TQuorvaneMainForm;

class TQtFileTransfers : public IFileTransfersView {
public:
    // With notices, their offer buttons answer here and a notice shown
    // takes the place of the tray's balloon.
    TQtFileTransfers(TFileTransfers& files, TQuorvaneMainForm& mainForm,
                     TDesktopNotices* notices = nullptr);
    ~TQtFileTransfers() override;

    void TransferChanged(const TTransfer& transfer) override;
    void KeyChanged(const std::string& address, const std::string& nick, const std::string& pinned,
                    const std::string& presented) override;

    TQVTransfersForm& Window() { return Transfers; }
    // The dialog of an offer that waits; null once answered.
    QMessageBox* OfferDialog(unsigned id) const;
    QMessageBox* KeyWarning() const { return Warning; }
    // The user's answer to an offer, from its dialog or its notice.
    void Answer(unsigned id, bool accept);
    // The language's transfer texts, here and in the transfers window.
    void ApplyTexts(const TQVLanguage::Texts& texts);
    const TTransferTexts& Texts() const { return Text; }

private:
    void ShowWindow();
    // The tray's balloon, unless a notice says it already.
    void TrayMessage(const QString& title, const QString& text);

    TFileTransfers& Files;
    TQuorvaneMainForm& MainForm;
    TDesktopNotices* Notices;
    TTransferTexts Text;
    TQVTransfersForm Transfers;
    std::map<unsigned, QPointer<QMessageBox>> Offers;
    QPointer<QMessageBox> Warning;
};
