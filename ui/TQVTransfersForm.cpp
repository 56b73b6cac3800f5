#include "ui/TQVTransfersForm.h"

#include "comm/files/TFileTransfers.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum Column { Name, Peer, Size, Progress, Rate, Left, State, Action, Columns };

QString Utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void SetText(QTableWidget* view, int row, int column, const QString& text) {
    QTableWidgetItem* item = view->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        view->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
}

} // namespace

TQVTransfersForm::TQVTransfersForm(TFileTransfers& files, QWidget* parent)
    : QWidget(parent, Qt::Window), Files(files), View(new QTableWidget(0, Columns)),
      Ticker(new QTimer(this)) {
    setObjectName("QVTransfersForm");
    View->setObjectName("QVTransfersTable");
    View->verticalHeader()->hide();
    View->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    View->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    View->horizontalHeader()->setSectionResizeMode(Progress, QHeaderView::Fixed);
    View->setColumnWidth(Progress, 140);
    View->setSelectionMode(QAbstractItemView::NoSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(View);
    // Where received files go, and the user's choice of another folder.
    auto* folderRow = new QHBoxLayout;
    FolderLabel = new QLabel;
    FolderLabel->setObjectName("QVReceiveFolderLabel");
    ChangeFolder = new QPushButton;
    ChangeFolder->setObjectName("QVReceiveFolderB");
    FolderCaption = new QLabel;
    folderRow->addWidget(FolderCaption);
    folderRow->addWidget(FolderLabel, 1);
    folderRow->addWidget(ChangeFolder);
    layout->addLayout(folderRow);
    connect(ChangeFolder, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, Text("FolderDialogTitle"),
                                                                 Utf8(Files.ReceiveFolder()));
        if (!folder.isEmpty() && !Files.ChooseFolder(folder.toStdString()))
            QMessageBox::warning(this, windowTitle(), Text("FolderNotKept"));
        Refresh();
    });
    ShowTexts();
    resize(760, 260);
    Ticker->setInterval(500);
    connect(Ticker, &QTimer::timeout, this, [this] { Refresh(); });
}

void TQVTransfersForm::ApplyTexts(const TQVLanguage::Texts& texts) {
    Text.Apply(texts);
    ShowTexts();
    if (isVisible())
        Refresh();
}

void TQVTransfersForm::ShowTexts() {
    setWindowTitle(Text("CaptionTransfersForm"));
    View->setHorizontalHeaderLabels({Text("ColumnName"), Text("ColumnUser"), Text("ColumnSize"),
                                     Text("ColumnProgress"), Text("ColumnRate"),
                                     Text("ColumnTimeLeft"), Text("ColumnState"), ""});
    FolderCaption->setText(Text("LabelReceiveFolder"));
    ChangeFolder->setText(Text("ButtonChangeFolder"));
    for (auto* cancel : View->findChildren<QPushButton*>())
        cancel->setText(Text("ButtonCancelTransfer"));
}

void TQVTransfersForm::showEvent(QShowEvent* event) {
    Refresh();
    Ticker->start();
    QWidget::showEvent(event);
}

void TQVTransfersForm::hideEvent(QHideEvent* event) {
    Ticker->stop();
    QWidget::hideEvent(event);
}

void TQVTransfersForm::Refresh() {
    FolderLabel->setText(Utf8(Files.ReceiveFolder()));
    const auto all = Files.Transfers();
    View->setRowCount(int(all.size()));
    for (int row = 0; row < int(all.size()); ++row)
        Fill(row, *all[std::size_t(row)]);
}

void TQVTransfersForm::Fill(int row, const TTransfer& t) {
    const uint64_t moved = t.MovedBytes();
    TTransferRate& rate = Rates[t.Id];
    rate.Sample(uint64_t(QDateTime::currentMSecsSinceEpoch()), moved);
    QString name = t.Files.empty() ? QString("...") : Utf8(t.Files.front().Name);
    if (t.Files.size() > 1)
        name += QString(" (+%1)").arg(t.Files.size() - 1);
    SetText(View, row, Name,
            (t.Incoming ? QString::fromUtf8("\u2190 ") : QString::fromUtf8("\u2192 ")) + name);
    SetText(View, row, Peer, Utf8(Cp1251ToUtf8(t.Peer)));
    SetText(View, row, Size, Utf8(TTransferRate::SizeText(t.TotalBytes)));
    auto* bar = qobject_cast<QProgressBar*>(View->cellWidget(row, Progress));
    if (!bar) {
        bar = new QProgressBar;
        View->setCellWidget(row, Progress, bar);
    }
    bar->setRange(0, 1000);
    bar->setValue(t.TotalBytes ? int(moved * 1000 / t.TotalBytes) : (t.Finished() ? 1000 : 0));
    const bool running = t.State() == TTransferState::Running;
    auto bps = rate.BytesPerSecond();
    auto left = rate.SecondsLeft(t.TotalBytes);
    SetText(View, row, Rate, running && bps ? Utf8(TTransferRate::RateText(*bps)) : QString());
    SetText(View, row, Left, running && left ? Utf8(TTransferRate::TimeText(*left)) : QString());
    QString state = Text(std::string("State_") + TransferStateName(t.State()));
    if (t.State() == TTransferState::Failed && !t.Message().empty())
        state += ": " + Utf8(Files.ReasonText(t.Message()));
    SetText(View, row, State, state);
    auto* cancel = qobject_cast<QPushButton*>(View->cellWidget(row, Action));
    if (!cancel) {
        cancel = new QPushButton(Text("ButtonCancelTransfer"));
        cancel->setObjectName(QString("QVCancelTransfer%1").arg(t.Id));
        const unsigned id = t.Id;
        connect(cancel, &QPushButton::clicked, this, [this, id] {
            Files.Cancel(id);
            Refresh();
        });
        View->setCellWidget(row, Action, cancel);
    }
    cancel->setEnabled(!t.Finished());
}
