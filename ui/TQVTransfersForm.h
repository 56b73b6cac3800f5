// The transfers window: every transfer of this run with its name, peer,
// size, a progress bar, rate, time left and state, and Cancel while it
// runs. It only shows what the wing holds and calls it on a click.
#pragma once

#include "comm/files/TTransferRate.h"
#include "ui/TTransferTexts.h"

#include <QWidget>

#include <map>

class QLabel;
class QTableWidget;
class QTimer;
class TFileTransfers;
class TTransfer;

class TQVTransfersForm : public QWidget {
public:
    explicit TQVTransfersForm(TFileTransfers& files, QWidget* parent = nullptr);
    // Brings every row up to date (the window's timer calls it too).
    void Refresh();
    // The language's transfer texts.
    void ApplyTexts(const TQVLanguage::Texts& texts);
    QTableWidget* Table() const { return View; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Fill(int row, const TTransfer& t);
    void ShowTexts();

    TFileTransfers& Files;
    QTableWidget* View;
    QLabel* FolderLabel = nullptr;
    QLabel* FolderCaption = nullptr;
    class QPushButton* ChangeFolder = nullptr;
    TTransferTexts Text;
    QTimer* Ticker;
    std::map<unsigned, TTransferRate> Rates;
};
