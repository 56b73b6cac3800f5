#include "ui/TQVOptionsForm.h"

#include "comm/files/TFileTransfers.h"
#include "comm/present/FileDialogFilter.h"
#include "comm/present/SnapToWorkArea.h"
#include "net/tls/TTlsIdentity.h"

#include "comm/present/TOptionsModel.h"
#include "comm/present/TSoundFileCheck.h"
#include "platform/AppPaths.h"
#include "sound/TCodecTable.h"
#include "ui/FingerprintText.h"
#include "ui/QVText.h"
#include "ui/TQVArtwork.h"
#include "ui/TX11Identity.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The pages' scroll area asks for all that the pages need, so that the
// dialog grows with them and scrolls only where the screen ends.
class TPagesScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->minimumSizeHint() + QSize(frame, frame)
                        : QScrollArea::sizeHint();
    }
};

// The index here is the page number: it must match PageCaptions, the order in which the
// constructor adds the pages and the TPage values used by ShowPage(). The constructor's loop runs
// over nine entries, so a new page means changing all of these.
const char* const PageKeys[] = {"BookmarkSounds",
                                "BookmarkView",
                                "BookmarkAutoresponder",
                                "BookmarkNetwork",
                                "BookmarkNetworkIdentification",
                                "BookmarkNetworkQVSubnet",
                                "BookmarkSoundDevice",
                                "BookmarkAudioQuality",
                                "BookmarkLogs"};
const char* const PageCaptions[] = {
    "Sounds",     "View",          "Autoresponder", "Network", " Identification",
    " QV subnet", "Sound Devices", "Audio quality", "Logs"};
// The index is the row in the sound list and is also the number handed to
// Controller.SelectSound(), so keys and captions must keep the same order and hold SoundCount
// entries.
const char* const SoundKeys[] = {"Sounds_CreateNewUser", "Sounds_ExitUser",
                                 "Sounds_SendMessage",   "Sounds_AcknowledgementMessageReceive",
                                 "Sounds_Call",          "Sounds_Busy",
                                 "Sounds_CreateSpeaker", "Sounds_ExitSpeaker"};
const char* const SoundCaptions[] = {"Create new user",
                                     "Exit user",
                                     "Send message",
                                     "Acknowledgement message receive",
                                     "Call",
                                     "Busy",
                                     "Create speaker",
                                     "Exit speaker"};
// The index is the log number used for LogEnabled, LogPath and the controller's log calls. The
// three log arrays therefore have to stay in step.
const char* const LogKeys[] = {"CaptionEnableMultipurposeLogFile", "CaptionEnableMessagesLogFile",
                               "CaptionEnableNetEnvironmentLogFile"};
const char* const LogCaptions[] = {"Enable multipurpose log file", "Enable messages log file",
                                   "Enable net environment log file"};
const char* const LogButtonNames[] = {"QVMultipurposeLogFilePathB", "QVMessagesLogFilePathB",
                                      "QVNetEnvironmentLogFilePathB"};

// The page list shows the sub-pages of "Network" indented; the language
// texts mark them with one leading blank.
QString PageListText(const QString& text) {
    // " QV subnet" becomes four blanks followed by "QV subnet", while "Network" passes through
    // unchanged. The trimming keeps the marker blank from adding a fifth.
    return text.startsWith(' ') ? QString(4, ' ') + text.trimmed() : text;
}

// Refilling loses the choice: clear() sets the index to -1 and the first item added makes it 0.
// Callers must set the wanted index afterwards, and currentIndexChanged fires along the way.
void SetItems(QComboBox* list, const std::vector<std::string>& items) {
    list->clear();
    for (const auto& item : items)
        list->addItem(QtText(item));
}

std::vector<std::string> ItemsOf(const QComboBox* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(CoreText(list->itemText(i)));
    return items;
}

void SetListItems(QListWidget* list, const std::vector<std::string>& items) {
    list->clear();
    for (const auto& item : items)
        list->addItem(QtText(item));
}
// The filters are written the Windows way in the language files.
QString DialogFilter(const QString& windowsFilter) {
    return QString::fromStdString(NameFilters(windowsFilter.toStdString()));
}
} // namespace

TQVOptionsForm::TQVOptionsForm(TOptionsController& controller, IAutoresponderAudio& audio,
                               QWidget* parent)
    // A fixed-size dialog: a title and a close button, nothing to minimise or
    // maximise.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Controller(controller), AutoresponderPage(audio) {
    setObjectName("QVOptionsForm");
    setWindowTitle("Options");
    setModal(true);
    TextTargets["CaptionOptionsForm"] = [this](const QString& t) { setWindowTitle(t); };

    QVOptionsListLV = new QListWidget(this);
    QVOptionsListLV->setObjectName("QVOptionsListLV");
    QVOptionsListLV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 9; ++i) {
        QVOptionsListLV->addItem(PageListText(PageCaptions[i]));
        TextTargets[PageKeys[i]] = [this, i](const QString& t) {
            QVOptionsListLV->item(i)->setText(PageListText(t));
        };
    }
    PagesStack = new QStackedWidget(this);
    for (QWidget* page : {BuildSoundsPage(), BuildViewPage(), BuildAutoresponderPage(),
                          BuildNetworkPage(), BuildIdentificationPage(), BuildSubnetPage(),
                          BuildDevicesPage(), BuildQualityPage(), BuildLogsPage()})
        PagesStack->addWidget(page);
    connect(QVOptionsListLV, &QListWidget::currentRowChanged, this, &TQVOptionsForm::ShowPage);

    QVOkB = Named(new QPushButton(this), "ButtonOK", "OK");
    QVOkB->setObjectName("QVOkB");
    QVOkB->setDefault(true);
    QVApplyB = Named(new QPushButton(this), "ButtonApply", "Apply");
    QVApplyB->setObjectName("QVApplyB");
    QVCancleB = Named(new QPushButton(this), "ButtonCancel", "Cancel");
    QVCancleB->setObjectName("QVCancleB");
    connect(QVOkB, &QPushButton::clicked, this, [this] {
        ApplyClicked();
        accept();
    });
    connect(QVApplyB, &QPushButton::clicked, this, &TQVOptionsForm::ApplyClicked);
    connect(QVCancleB, &QPushButton::clicked, this, &TQVOptionsForm::CancelClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {QVOkB, QVApplyB, QVCancleB}) {
        button->setMinimumWidth(84);
        buttons->addWidget(button);
    }
    PagesScroll = new TPagesScroll(this);
    PagesScroll->setObjectName("PagesScroll");
    PagesScroll->setFrameShape(QFrame::NoFrame);
    PagesScroll->setWidgetResizable(true);
    PagesScroll->setWidget(PagesStack);
    auto* body = new QHBoxLayout;
    body->addWidget(QVOptionsListLV);
    body->addWidget(PagesScroll, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    QVPlayTimer = new QTimer(this);
    QVPlayTimer->setInterval(100);
    connect(QVPlayTimer, &QTimer::timeout, this, [this] {
        AutoresponderPage.TimerTick();
        WriteAutoresponderButtons();
    });

    ChooseFolder = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
    ChooseFile = [this](const QString& title, const QString& filter, const QString& suffix) {
        QFileDialog dialog(this, title, QString(), filter);
        dialog.setDefaultSuffix(suffix);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    FitToScreen();
    TX11Identity::Apply(this, "TQVOptionsForm");
}

void TQVOptionsForm::FitToScreen() {
    // The page list as wide as its longest entry, 150 pixels at least.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QVOptionsListLV->setFixedWidth(qMax(150, QVOptionsListLV->sizeHintForColumn(0) +
                                                 2 * QVOptionsListLV->frameWidth() + scrollBar +
                                                 8));
    // The designed 640 x 420, or what the pages need, within the work area
    // less the window's frame (known once the window manager has framed it).
    layout()->invalidate();
    const QSize needed = layout()->sizeHint();
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize frame = QSize(8, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8)
                            .expandedTo(frameGeometry().size() - size());
    const TWindowFit fit =
        FitToWorkArea(area.width() - frame.width(), area.height() - frame.height(), DesignedWidth,
                      DesignedHeight, needed.width(), needed.height());
    setFixedSize(fit.Width, fit.Height);
}

// Gives a widget its object name, its English caption and its entry in TextTargets in one step.
// The key "ButtonOK" yields the name "QVButtonOK"; callers that need another name set it
// afterwards. A null text leaves the caption alone. The setter keeps a plain pointer, so the
// widget has to live as long as the form, and a second widget under the same key would replace the
// first one's entry.
template <typename T> T* TQVOptionsForm::Named(T* widget, const char* key, const QString& text) {
    widget->setObjectName(QString("QV") + key);
    if (!text.isNull())
        widget->setText(text);
    TextTargets[key] = [widget](const QString& t) { widget->setText(t); };
    return widget;
}

// The label starts without a parent; the layout it is added to gives it one, and with it an owner.
QLabel* TQVOptionsForm::Label(const char* key, const QString& text) {
    return Named(new QLabel, key, text);
}

// Lists the sounds above one shared path field. The field shows the path of the selected sound
// only, so each selection change goes through Controller.SelectSound(), which works on State, and
// the field is then filled from State.SoundPath.
QWidget* TQVOptionsForm::BuildSoundsPage() {
    auto* page = new QWidget;
    page->setObjectName("QVSoundsP");
    QVSoundsLV = new QListWidget;
    QVSoundsLV->setObjectName("QVSoundsLV");
    for (int i = 0; i < TOptionsControls::SoundCount; ++i) {
        QVSoundsLV->addItem(SoundCaptions[i]);
        TextTargets[SoundKeys[i]] = [this, i](const QString& t) {
            QVSoundsLV->item(i)->setText(t);
        };
    }
    QVSoundPathE = new QLineEdit;
    QVSoundPathE->setObjectName("QVSoundPathE");
    auto* play = new QToolButton;
    play->setObjectName("QVSoundPlayBB");
    play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    auto* browse = new QPushButton("...");
    browse->setObjectName("QVPathB");
    browse->setFixedWidth(32);
    connect(QVSoundsLV, &QListWidget::currentRowChanged, this, [this](int row) {
        // While WriteControls() runs, State is the source and must not be changed by the widgets
        // it fills.
        if (Writing)
            return;
        Controller.SelectSound(State, row);
        QVSoundPathE->setText(QtText(State.SoundPath));
    });
    // A click on the entry already selected shows its pending path again.
    connect(QVSoundsLV, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Controller.SelectSound(State, QVSoundsLV->row(item));
        QVSoundPathE->setText(QtText(State.SoundPath));
    });
    // editingFinished comes when Enter is pressed or the field loses the focus. ReadControls() has
    // to run first, because LeaveSoundPath() sees only State and not the typed text.
    connect(QVSoundPathE, &QLineEdit::editingFinished, this, [this] {
        ReadControls();
        Controller.LeaveSoundPath(State);
    });
    connect(play, &QToolButton::clicked, this, &TQVOptionsForm::PlaySoundClicked);
    connect(browse, &QPushButton::clicked, this, &TQVOptionsForm::ChooseSoundFile);
    // These two texts belong to no widget. They are kept as strings and used the next time the
    // file dialog opens.
    TextTargets["SoundPathOpenDialogFilter"] = [this](const QString& t) { SoundFilter = t; };
    TextTargets["SoundPathOpenDialogTitle"] = [this](const QString& t) { SoundDialogTitle = t; };

    auto* path = new QHBoxLayout;
    path->addWidget(QVSoundPathE, 1);
    path->addWidget(play);
    path->addWidget(browse);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QVSoundsLV, 1);
    layout->addWidget(Label("LabelPathToSoundFile", "Path to sound file:"));
    layout->addLayout(path);
    return page;
}

QWidget* TQVOptionsForm::BuildViewPage() {
    auto* page = new QWidget;
    page->setObjectName("QVViewP");
    QVLanguageCB = new QComboBox;
    QVLanguageCB->setObjectName("QVLanguageCB");
    QVEnableTranslucentCB = Named(new QCheckBox, "EnableTranslucentCB", "Enable translucent");
    // Named() was called for the object name "QVEnableTranslucentCB", but the language files use a
    // different key for this caption. The entry it made is removed and the setter registered under
    // the real key.
    TextTargets.remove("EnableTranslucentCB");
    TextTargets["CaptionEnableTranslucent"] = [this](const QString& t) {
        QVEnableTranslucentCB->setText(t);
    };
    QVTranslucentP = new QWidget;
    QVTranslucentP->setObjectName("QVTranslucentP");
    auto* grid = new QGridLayout(QVTranslucentP);
    grid->setContentsMargins(20, 4, 0, 0);
    // Positions run from 0 to 50 and the marks below read 50% to 100%, so the percentage is 50
    // plus the position: 0 is 50%, 25 is 75% and 50 is fully opaque. Both sliders start opaque.
    auto slider = [](const char* name) {
        auto* bar = new QSlider(Qt::Horizontal);
        bar->setObjectName(name);
        bar->setRange(0, 50);
        bar->setTickInterval(10);
        bar->setTickPosition(QSlider::TicksBelow);
        bar->setValue(50);
        return bar;
    };
    QVMainTranslucentTB = slider("QVMainTranslucentTB");
    QVMessageTranslucentTB = slider("QVMessageTranslucentTB");
    grid->addWidget(Label("LabelMainWindowTranslucent", "Main window"), 0, 0);
    grid->addWidget(QVMainTranslucentTB, 0, 1, 1, 3);
    grid->addWidget(Label("LabelMessagesWindowTranslucent", "Messages window"), 1, 0);
    grid->addWidget(QVMessageTranslucentTB, 1, 1, 1, 3);
    const char* marks[] = {"50%", "75%", "100%"};
    for (int i = 0; i < 3; ++i) {
        auto* mark = new QLabel(marks[i]);
        // The sliders span grid columns 1 to 3 and each mark takes one of them. Aligned left,
        // centred and right, the marks stand under the start, middle and end of the slider.
        mark->setAlignment(i == 0 ? Qt::AlignLeft : i == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        grid->addWidget(mark, 2, 1 + i);
    }
    // Connected after the sliders have their starting value, so building the page does not call
    // TranslucencyChanged(), which would reach widgets of pages not built yet.
    connect(QVEnableTranslucentCB, &QCheckBox::toggled, this, &TQVOptionsForm::TranslucencyChanged);
    connect(QVMainTranslucentTB, &QSlider::valueChanged, this,
            &TQVOptionsForm::TranslucencyChanged);
    connect(QVMessageTranslucentTB, &QSlider::valueChanged, this,
            &TQVOptionsForm::TranslucencyChanged);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label("LabelLanguage", "Language:"));
    layout->addWidget(QVLanguageCB);
    layout->addSpacing(12);
    layout->addWidget(QVEnableTranslucentCB);
    layout->addWidget(QVTranslucentP);
    layout->addSpacing(12);
    QVDesktopNotificationsCB =
        Named(new QCheckBox, "CaptionDesktopNotifications", "Desktop notifications");
    layout->addWidget(QVDesktopNotificationsCB);
    layout->addStretch();
    return page;
}

// Combines the play, record and stop buttons with the automatic answer delay. The buttons hold no
// logic: each click goes to AutoresponderPage, and WriteAutoresponderButtons() then shows the
// state the model has reached.
QWidget* TQVOptionsForm::BuildAutoresponderPage() {
    auto* page = new QWidget;
    page->setObjectName("QVAutoresponderP");
    auto* group = new QGroupBox("Play/Record autoresponder message");
    group->setObjectName("QVPlayRecordAutoresponderMessageGB");
    TextTargets["CaptionPlayRecordAutoresponderMessage"] = [group](const QString& t) {
        group->setTitle(t);
    };
    auto button = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        // A checkable button flips by itself on a click, before the model has decided anything.
        // That is why each handler ends by writing the model's state back.
        b->setCheckable(true);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(20, 20));
        return b;
    };
    QVAutoresponderPlaySB = button("QVAutoresponderPlaySB", QStyle::SP_MediaPlay);
    QVAutoresponderRecordSB = button("QVAutoresponderRecordSB", QStyle::SP_DialogYesButton);
    // The helper asks for a standard icon, which serves only as a placeholder here and is replaced
    // by the microphone glyph.
    QVAutoresponderRecordSB->setIcon(TQVArtwork::Glyph(TQVArtwork::TGlyph::Mic));
    QVAutoresponderStopSB = button("QVAutoresponderStopSB", QStyle::SP_MediaStop);
    auto* row = new QHBoxLayout(group);
    for (QToolButton* b : {QVAutoresponderPlaySB, QVAutoresponderRecordSB, QVAutoresponderStopSB})
        row->addWidget(b);
    row->addStretch();
    connect(QVAutoresponderPlaySB, &QToolButton::clicked, this, [this] {
        AutoresponderPage.PlayClicked();
        // The timer starts only if the model really began to play. When play was refused, the
        // button is simply put back by the next call.
        if (AutoresponderPage.Buttons().TimerRunning)
            QVPlayTimer->start();
        WriteAutoresponderButtons();
    });
    connect(QVAutoresponderRecordSB, &QToolButton::clicked, this, [this] {
        AutoresponderPage.RecordClicked();
        WriteAutoresponderButtons();
    });
    connect(QVAutoresponderStopSB, &QToolButton::clicked, this, [this] {
        AutoresponderPage.StopClicked();
        WriteAutoresponderButtons();
    });

    QVAutoPhoneUpEnableCB = new QCheckBox("Enable auto phone up");
    QVAutoPhoneUpEnableCB->setObjectName("QVAutoPhoneUpEnableCB");
    TextTargets["CaptionAutoPhoneUpEnable"] = [this](const QString& t) {
        QVAutoPhoneUpEnableCB->setText(t);
    };
    QVAutoPhoneUpSecondsCE = new QSpinBox;
    QVAutoPhoneUpSecondsCE->setObjectName("QVAutoPhoneUpSecondsCE");
    // The spin box limits whatever is written to it: a stored 0 shows as 1 and a stored 500 as
    // 300, and the next ReadControls() puts the limited value into State.
    QVAutoPhoneUpSecondsCE->setRange(1, 300);
    QVAutoPhoneUpSecondsCE->setValue(10);
    auto* after = Label("LabelAutoPhoneUpSeconds", "Phone up after:");
    auto* seconds = Label("LabelSeconds", "seconds");
    // Kept together so that UpdateEnabling() can grey out the delay and its two labels in one
    // loop.
    AutoPhoneUpWidgets = {after, QVAutoPhoneUpSecondsCE, seconds};
    connect(QVAutoPhoneUpEnableCB, &QCheckBox::toggled, this, &TQVOptionsForm::UpdateEnabling);
    auto* delay = new QHBoxLayout;
    delay->setContentsMargins(20, 0, 0, 0);
    delay->addWidget(after);
    delay->addWidget(QVAutoPhoneUpSecondsCE);
    delay->addWidget(seconds);
    delay->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addSpacing(8);
    layout->addWidget(QVAutoPhoneUpEnableCB);
    layout->addLayout(delay);
    layout->addStretch();
    return page;
}

QWidget* TQVOptionsForm::BuildNetworkPage() {
    auto* page = new QWidget;
    page->setObjectName("QVNetP");
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    auto value = [](const char* name) {
        auto* label = new QLabel;
        label->setObjectName(name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    QVNickValue = value("QVNickValueL");
    QVComputerNameValue = value("QVComputerNameValueL");
    QVLoginValue = value("QVLoginValueL");
    QVIPAddressValue = value("QVIPAddressValueL");
    form->addRow(Label("LabelNick", "Nick:"), QVNickValue);
    form->addRow(Label("LabelComputerName", "Computer name:"), QVComputerNameValue);
    form->addRow(Label("LabelLogin", "Login:"), QVLoginValue);
    form->addRow(Label("LabelIPAddress", "IP address:"), QVIPAddressValue);
    // What file transfer needs here: where received files go, and the
    // user's own key.
    QVFileTransferP = new QWidget;
    QVFileTransferP->setObjectName("QVFileTransferP");
    auto* transfer = new QVBoxLayout(QVFileTransferP);
    transfer->setContentsMargins(0, 12, 0, 0);
    QVReceiveFolderE = new QLineEdit;
    QVReceiveFolderE->setObjectName("QVReceiveFolderE");
    // The folder changes only through the folder dialog or Default.
    QVReceiveFolderE->setReadOnly(true);
    QVReceiveFolderB = new QPushButton("...");
    QVReceiveFolderB->setObjectName("QVReceiveFolderB");
    QVReceiveFolderB->setFixedWidth(32);
    QVDefaultFolderB = Named(new QPushButton, "ButtonDefaultFolder", "Default");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(QVReceiveFolderE, 1);
    folderRow->addWidget(QVReceiveFolderB);
    folderRow->addWidget(QVDefaultFolderB);
    QVOwnKeyValue = new QLabel;
    QVOwnKeyValue->setObjectName("QVOwnKeyValueL");
    QVOwnKeyValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QVOwnKeyValue->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    transfer->addWidget(Label("LabelReceiveFolder", "Received files go to:"));
    transfer->addLayout(folderRow);
    transfer->addWidget(Label("LabelOwnKey", "Your key:"));
    transfer->addWidget(QVOwnKeyValue);
    form->addRow(QVFileTransferP);
    QVFileTransferP->hide();
    TextTargets["FolderDialogTitle"] = [this](const QString& t) { FolderDialogTitle = t; };
    TextTargets["FolderNotKept"] = [this](const QString& t) { FolderNotKept = t; };
    connect(QVReceiveFolderB, &QPushButton::clicked, this, [this] {
        const QString folder =
            ChooseFolder(FolderDialogTitle, QString::fromStdString(PendingFolder));
        if (folder.isEmpty())
            return;
        PendingFolder = folder.toStdString();
        QVReceiveFolderE->setText(folder);
    });
    connect(QVDefaultFolderB, &QPushButton::clicked, this, [this] {
        PendingFolder = TReceiveFolder::DefaultFolder();
        QVReceiveFolderE->setText(QString::fromStdString(PendingFolder));
    });
    return page;
}

void TQVOptionsForm::SetFileTransfers(TFileTransfers* files) {
    Files = files;
    QVFileTransferP->setVisible(Files != nullptr);
    QVOwnKeyValue->setText(Files && Files->Identity()
                               ? GroupedFingerprint(Files->Identity()->Fingerprint())
                               : QString());
    PendingFolder = Files ? Files->ReceiveFolder() : std::string();
    QVReceiveFolderE->setText(QString::fromStdString(PendingFolder));
}

void TQVOptionsForm::ApplyReceiveFolder() {
    if (!Files || PendingFolder == Files->ReceiveFolder())
        return;
    // The default is kept as no choice, so that it follows the desktop's
    // download folder.
    const bool isDefault = PendingFolder == TReceiveFolder::DefaultFolder();
    if (!Files->ChooseFolder(isDefault ? std::string() : PendingFolder)) {
        QMessageBox::warning(this, windowTitle(), FolderNotKept);
        PendingFolder = Files->ReceiveFolder();
        QVReceiveFolderE->setText(QString::fromStdString(PendingFolder));
    }
}

QWidget* TQVOptionsForm::BuildIdentificationPage() {
    auto* page = new QWidget;
    page->setObjectName("QVNetIdentificationP");
    auto* group = new QGroupBox("Nickname");
    group->setObjectName("QVNicknameGB");
    TextTargets["CaptionNickname"] = [group](const QString& t) { group->setTitle(t); };
    QVComputerNameRB = Named(new QRadioButton, "CaptionComputerName", "Computer name");
    QVWindowsLoginRB = Named(new QRadioButton, "CaptionWindowsLogin", "Windows login");
    QVNameRB = Named(new QRadioButton, "CaptionName", "Name:");
    QVComputerNameRB->setChecked(true);
    QVNameE = new QLineEdit;
    QVNameE->setObjectName("QVNameE");
    // The limit also cuts text set by the program, so a longer name in State is shown shortened
    // and read back that way.
    QVNameE->setMaxLength(static_cast<int>(TOptionsModel::MaxNickLength));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(QVComputerNameRB);
    layout->addWidget(QVWindowsLoginRB);
    auto* name = new QHBoxLayout;
    name->addWidget(QVNameRB);
    name->addWidget(QVNameE, 1);
    layout->addLayout(name);
    // Numbers the buttons 0, 1 and 2 in this order. ReadControls() and WriteControls() use the
    // same numbers for NickType, so reordering the buttons here means changing both.
    int type = 0;
    for (QRadioButton* radio : {QVComputerNameRB, QVWindowsLoginRB, QVNameRB}) {
        // Uses clicked rather than toggled: it comes from the user alone, so the setChecked() in
        // WriteControls() does not call the controller.
        connect(radio, &QRadioButton::clicked, this, [this, type] {
            Controller.SetNickType(State, type);
            UpdateEnabling();
        });
        ++type;
    }
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
    outer->addStretch();
    return page;
}

// Holds two independent choices, the subnet mask and the address list, each a check box with a
// panel that is usable only while the box is ticked. The two radio buttons share a parent panel,
// which makes them exclude each other.
QWidget* TQVOptionsForm::BuildSubnetPage() {
    auto* page = new QWidget;
    page->setObjectName("QVNetQVSubnetP");
    QVUserSubnetCB = Named(new QCheckBox, "CaptionUseUserSubnet", "Use user subnet");
    QVUserSubnetCB->setObjectName("QVUserSubnetCB");
    QVUserSubnetP = new QWidget;
    QVAutoDetectionRB =
        Named(new QRadioButton, "CaptionAutoDetection", "Auto detection user subnet mask");
    QVAutoDetectionRB->setObjectName("QVAutoDetectionRB");
    QVIPMaskRB = Named(new QRadioButton, "CaptionMask", "Mask:");
    QVIPMaskRB->setObjectName("QVIPMaskRB");
    QVIPMaskME = new QLineEdit;
    QVIPMaskME->setObjectName("QVIPMaskME");
    // Four groups of up to three digits; unfilled places stay blanks.
    QVIPMaskME->setInputMask("999.999.999.999; ");
    auto* mask = new QGridLayout(QVUserSubnetP);
    mask->setContentsMargins(20, 0, 0, 0);
    mask->addWidget(QVAutoDetectionRB, 0, 0, 1, 2);
    mask->addWidget(QVIPMaskRB, 1, 0);
    mask->addWidget(QVIPMaskME, 1, 1);

    QVSubnetIPListCB = Named(new QCheckBox, "CaptionUseIPList", "Use IP list");
    QVSubnetIPListCB->setObjectName("QVSubnetIPListCB");
    QVSubnetIPListP = new QWidget;
    QVSubnetIPListLB = new QListWidget;
    QVSubnetIPListLB->setObjectName("QVSubnetIPListLB");
    QVSubnetIPListLB->setMaximumHeight(70);
    QVEditIPRecordInListE = new QLineEdit;
    QVEditIPRecordInListE->setObjectName("QVEditIPRecordInListE");
    QVAddIPToListB = Named(new QPushButton, "CaptionAddIPToList", "Add");
    QVAddIPToListB->setObjectName("QVAddIPToListB");
    QVRemoveIPFromListB = Named(new QPushButton, "CaptionRemoveIPFromList", "Remove");
    QVRemoveIPFromListB->setObjectName("QVRemoveIPFromListB");
    QVEditIPRecordInListB = Named(new QPushButton, "CaptionEditIPRecordInList", "Edit");
    QVEditIPRecordInListB->setObjectName("QVEditIPRecordInListB");
    auto* list = new QGridLayout(QVSubnetIPListP);
    list->setContentsMargins(20, 0, 0, 0);
    list->addWidget(QVSubnetIPListLB, 0, 0, 3, 1);
    list->addWidget(QVAddIPToListB, 0, 1);
    list->addWidget(QVRemoveIPFromListB, 1, 1);
    list->addWidget(QVEditIPRecordInListB, 2, 1);
    list->addWidget(QVEditIPRecordInListE, 3, 0);

    // Shared by the controls that only alter a value. State is brought up to date before the
    // controller is told, and nothing is written back, so the cursor in the mask field is not
    // disturbed while the user types.
    auto changed = [this] {
        if (Writing)
            return;
        ReadControls();
        Controller.NetworkControlChanged();
        UpdateEnabling();
    };
    // The controller may change other fields of State in answer to this box, so all controls are
    // written again, unlike in the handler above.
    connect(QVUserSubnetCB, &QCheckBox::clicked, this, [this] {
        ReadControls();
        Controller.UseUserSubnetClicked(State);
        WriteControls();
    });
    connect(QVSubnetIPListCB, &QCheckBox::clicked, this, changed);
    connect(QVAutoDetectionRB, &QRadioButton::clicked, this, changed);
    connect(QVIPMaskRB, &QRadioButton::clicked, this, changed);
    connect(QVIPMaskME, &QLineEdit::textEdited, this, changed);
    // Clicking an address copies it into the entry field, from where ReadControls() passes it on
    // as State.IPEntry.
    connect(QVSubnetIPListLB, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { QVEditIPRecordInListE->setText(item->text()); });
    // Makes a click handler out of a controller method that takes a row. The outer lambda runs
    // once, while connecting; the inner one runs at each click and reads the row then, before
    // WriteControls() rebuilds the list. With no row selected the controller receives -1.
    auto listAction = [this](void (TOptionsController::*action)(TOptionsControls&, int)) {
        return [this, action] {
            ReadControls();
            (Controller.*action)(State, QVSubnetIPListLB->currentRow());
            WriteControls();
        };
    };
    // Adding needs no row, so it does not use listAction. The focus returns to the entry field so
    // that several addresses can be typed in a row.
    connect(QVAddIPToListB, &QPushButton::clicked, this, [this] {
        ReadControls();
        Controller.AddIP(State);
        WriteControls();
        QVEditIPRecordInListE->setFocus();
    });
    connect(QVRemoveIPFromListB, &QPushButton::clicked, this,
            listAction(&TOptionsController::RemoveIP));
    connect(QVEditIPRecordInListB, &QPushButton::clicked, this,
            listAction(&TOptionsController::EditIP));

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QVUserSubnetCB);
    layout->addWidget(QVUserSubnetP);
    layout->addSpacing(8);
    layout->addWidget(QVSubnetIPListCB);
    layout->addWidget(QVSubnetIPListP);
    layout->addStretch();
    return page;
}

// Builds three groups of two device lists, for talk, radio and conference, and files them in one
// flat array that State.Devices mirrors.
QWidget* TQVOptionsForm::BuildDevicesPage() {
    auto* page = new QWidget;
    page->setObjectName("QVSoundDeviceP");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    struct TGroup {
        const char* Key;
        const char* Caption;
        const char* OutKey;
        const char* InKey;
    };
    const TGroup groups[] = {{"CaptionTalkSoundDevice", "Talk mode sound devices",
                              "LabelTalkOutSoundDevice", "LabelTalkInSoundDevice"},
                             {"CaptionRadioSoundDevice", "Radio mode sound devices",
                              "LabelListenerOutSoundDevice", "LabelSpeakerInSoundDevice"},
                             {"CaptionConferenceSoundDevice", "Conference mode sound devices",
                              "LabelConferenceOutSoundDevice", "LabelConferenceInSoundDevice"}};
    for (int g = 0; g < 3; ++g) {
        auto* group = new QGroupBox(groups[g].Caption);
        group->setObjectName(QString("QV") + groups[g].Key);
        TextTargets[groups[g].Key] = [group](const QString& t) { group->setTitle(t); };
        auto* form = new QFormLayout(group);
        for (int d = 0; d < 2; ++d) {
            auto* list = new QComboBox;
            // The number is group * 2 + direction, where 0 is output and 1 is input. Conference
            // input is 2 * 2 + 1 = 5. Even numbers are therefore outputs, a rule WriteControls()
            // relies on when it fills the lists.
            list->setObjectName(QString("QVDevice%1CB").arg(g * 2 + d));
            // Keeps long device names from widening the list, since the dialog has a fixed size
            // and cannot grow with it.
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            DeviceLists[g * 2 + d] = list;
            form->addRow(Label(d == 0 ? groups[g].OutKey : groups[g].InKey,
                               d == 0 ? "Sound out:" : "Sound in:"),
                         list);
        }
        layout->addWidget(group);
    }
    layout->addStretch();
    return page;
}

// Sets up codecs, sampling frequencies and voice processing. The codec lists are filled once from
// the codec table, so the index in State is a position in that table. The frequency lists stay
// empty until WriteControls() fills them from State.
QWidget* TQVOptionsForm::BuildQualityPage() {
    auto* page = new QWidget;
    page->setObjectName("QVAudioQualityP");
    auto codecs = [](const char* name) {
        auto* list = new QComboBox;
        list->setObjectName(name);
        for (const TCodecEntry& codec : CodecTable::Entries())
            list->addItem(QString::fromLatin1(codec.Name));
        return list;
    };
    auto* talk = new QGroupBox("Talk mode");
    talk->setObjectName("QVTalkModeGB");
    TextTargets["CaptionTalkMode"] = [talk](const QString& t) { talk->setTitle(t); };
    QVTalkFrequencyCB = new QComboBox;
    QVTalkFrequencyCB->setObjectName("QVTalkFrequencyCB");
    QVTalkCodecCB = codecs("QVTalkCodecCB");
    auto* talkForm = new QFormLayout(talk);
    talkForm->addRow(Label("LabelTalkSamplingFrequency", "Sampling frequency:"), QVTalkFrequencyCB);
    talkForm->addRow(Label("CaptionTalkCodec", "Codec:"), QVTalkCodecCB);

    auto* speaker = new QGroupBox("Speaker mode");
    speaker->setObjectName("QVSpeakerModeGB");
    TextTargets["CaptionSpeakerMode"] = [speaker](const QString& t) { speaker->setTitle(t); };
    QVSpeakerFrequencyCB = new QComboBox;
    QVSpeakerFrequencyCB->setObjectName("QVSpeakerFrequencyCB");
    QVSpeakerCodecCB = codecs("QVSpeakerCodecCB");
    // These two boxes are created although they are hidden below: WriteControls() stores the two
    // bits in them and ReadControls() fetches them again, which carries the stored setting through
    // an Apply unchanged.
    QVSpeakerEnableStereoModeCB =
        Named(new QCheckBox, "CaptionSpeakerEnableStereoMode", "Enable stereo mode");
    QVSpeakerEnable16BitModeCB =
        Named(new QCheckBox, "CaptionSpeakerEnable16BitMode", "Enable 16-bit mode");
    auto* speakerForm = new QFormLayout(speaker);
    speakerForm->addRow(Label("LabelSpeakerSamplingFrequency", "Sampling frequency:"),
                        QVSpeakerFrequencyCB);
    speakerForm->addRow(Label("CaptionSpeakerCodec", "Codec:"), QVSpeakerCodecCB);
    speakerForm->addRow(QVSpeakerEnableStereoModeCB);
    speakerForm->addRow(QVSpeakerEnable16BitModeCB);
    // Stereo and 16-bit speaker streams are not offered; the stored bits
    // are kept as they are.
    QVSpeakerEnableStereoModeCB->hide();
    QVSpeakerEnable16BitModeCB->hide();

    auto* processing = new QGroupBox("Microphone processing");
    processing->setObjectName("QVVoiceProcessingGB");
    TextTargets["CaptionVoiceProcessing"] = [processing](const QString& t) {
        processing->setTitle(t);
    };
    QVEchoCancellationCB = Named(new QCheckBox, "CaptionEchoCancellation", "Echo cancellation");
    QVNoiseSuppressionCB = Named(new QCheckBox, "CaptionNoiseSuppression", "Noise suppression");
    QVAutomaticGainCB = Named(new QCheckBox, "CaptionAutomaticGain", "Automatic gain");
    QVVoiceProcessingRateL =
        Label("LabelVoiceProcessingRate", "Echo cancellation, noise suppression and automatic gain "
                                          "work at 8, 16 and 32 kHz only: at other sampling "
                                          "frequencies the voice goes out unprocessed.");
    QVVoiceProcessingRateL->setWordWrap(true);
    auto* processingLayout = new QVBoxLayout(processing);
    processingLayout->addWidget(QVEchoCancellationCB);
    processingLayout->addWidget(QVNoiseSuppressionCB);
    processingLayout->addWidget(QVAutomaticGainCB);
    processingLayout->addWidget(QVVoiceProcessingRateL);
    // The note follows the frequencies as they are chosen, before Apply.
    for (QComboBox* list : {QVTalkFrequencyCB, QVSpeakerFrequencyCB})
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            // Refilling a frequency list also changes its index, so without this check
            // WriteControls() would overwrite the chosen frequency in State before it could select
            // it.
            if (Writing)
                return;
            // One handler serves both lists, so it copies both frequencies. It leaves the other
            // controls alone and does not run a full ReadControls().
            State.TalkFrequency = QVTalkFrequencyCB->currentIndex();
            State.SpeakerFrequency = QVSpeakerFrequencyCB->currentIndex();
            Controller.FrequencyChanged(State);
            QVVoiceProcessingRateL->setVisible(State.ProcessingRateNote);
        });

    QVSmoothPlaybackCB =
        Named(new QCheckBox, "CaptionSmoothPlayback", "Smooth out late and lost voice");

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(talk);
    layout->addWidget(speaker);
    layout->addWidget(processing);
    layout->addWidget(QVSmoothPlaybackCB);
    layout->addStretch();
    return page;
}

// Builds a check box and a path row for each of the three logs. Box, path field and buttons are
// tied to the log number, which the handlers capture by value.
QWidget* TQVOptionsForm::BuildLogsPage() {
    auto* page = new QWidget;
    page->setObjectName("QVLogsP");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int log = 0; log < 3; ++log) {
        auto* box = new QCheckBox(LogCaptions[log]);
        // mid(7) cuts off the leading "Caption", so "CaptionEnableMessagesLogFile" gives the
        // object name "QVEnableMessagesLogFileCB". A key with another prefix would give a garbled
        // name.
        box->setObjectName(QString("QV") + QString(LogKeys[log]).mid(7) + "CB");
        TextTargets[LogKeys[log]] = [box](const QString& t) { box->setText(t); };
        LogCheckBoxes[log] = box;
        auto* panel = new QWidget;
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(20, 0, 0, 0);
        auto* label = new QLabel("Path:");
        auto* path = new QLineEdit;
        // The path changes only through the file dialog.
        path->setReadOnly(true);
        LogPathEdits[log] = path;
        auto* browse = new QPushButton("...");
        browse->setObjectName(LogButtonNames[log]);
        browse->setFixedWidth(32);
        row->addWidget(label);
        row->addWidget(path, 1);
        row->addWidget(browse);
        // Log settings go straight to the controller at the click, because ReadControls() does not
        // collect them.
        connect(box, &QCheckBox::clicked, this, [this, log](bool on) {
            Controller.SetLogEnabled(State, log, on);
            UpdateEnabling();
        });
        connect(browse, &QPushButton::clicked, this, [this, log] { ChooseLogFile(log); });
        layout->addWidget(box);
        layout->addWidget(panel);
        // Only the messages log is offered to the user. The rows of the other two are still built,
        // since WriteControls() and UpdateEnabling() walk through all three array entries.
        if (log != TOptionsControls::MessagesLog) {
            box->hide();
            panel->hide();
        }
    }
    // One key names all three path labels.
    TextTargets["CaptionPathToLogFile"] = [page](const QString& t) {
        // Searches the page when the text is applied and renames each label found on it. That
        // works because the path labels are the only QLabel widgets here; a label for another
        // purpose would be overwritten as well.
        for (QLabel* label : page->findChildren<QLabel*>())
            label->setText(t);
    };
    layout->addStretch();
    return page;
}

bool TQVOptionsForm::ApplyText(const QString& key, const QString& text) {
    const auto target = TextTargets.find(key);
    if (target == TextTargets.end())
        return false;
    (*target)(text);
    // A language's texts come one by one: the size follows once they are in.
    if (!FitPending) {
        FitPending = true;
        QTimer::singleShot(0, this, [this] {
            FitPending = false;
            FitToScreen();
        });
    }
    return true;
}

void TQVOptionsForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitToScreen();
}

// Loads the settings into State before the first write to the controls. Selecting row 0 then
// brings up the first page through currentRowChanged.
void TQVOptionsForm::FormCreate() {
    Controller.Create(State);
    WriteControls();
    QVOptionsListLV->setCurrentRow(0);
}

QWidget* TQVOptionsForm::PagePanel(TPage page) const {
    // The enum value is used directly as the stack index, so TPage has to follow the order in
    // which the constructor added the pages.
    return PagesStack->widget(page);
}

TQVOptionsForm::TPage TQVOptionsForm::CurrentPage() const {
    return static_cast<TPage>(PagesStack->currentIndex());
}

void TQVOptionsForm::ShowPage(int page) {
    // The list reports -1 when it has no current row; the page on show then stays.
    if (page < 0 || page >= PagesStack->count())
        return;
    PagesStack->setCurrentIndex(page);
    if (page == Autoresponder) {
        // Lets the model bring its buttons up to date each time the page is opened, before they
        // are drawn from it.
        AutoresponderPage.PageShown();
        WriteAutoresponderButtons();
    }
}

void TQVOptionsForm::showEvent(QShowEvent* event) {
    Controller.Show(State);
    // The transfers window may have changed the folder meanwhile.
    SetFileTransfers(Files);
    WriteControls();
    QVOptionsListLV->setCurrentRow(0);
    ShowPage(Sounds);
    QVOptionsListLV->setFocus();
    FitToScreen();
    if (auto* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

// Accepting, rejecting and the title bar's close button all end in this method in QDialog, which
// makes it the one place for the clean-up.
void TQVOptionsForm::done(int result) {
    // Any play or recording ends with the dialog, however it is closed.
    AutoresponderPage.StopClicked();
    QVPlayTimer->stop();
    WriteAutoresponderButtons();
    QDialog::done(result);
}

// Takes a full copy of the editable controls, so it can be called before any controller action
// without knowing what that action needs. Log settings and the address list are not collected,
// because they enter State through controller calls. A list without a selection gives -1.
void TQVOptionsForm::ReadControls() {
    State.SelectedSound = QVSoundsLV->currentRow();
    State.SoundPath = CoreText(QVSoundPathE->text());
    State.SelectedLanguage = QVLanguageCB->currentIndex();
    State.DesktopNotifications = QVDesktopNotificationsCB->isChecked();
    State.SmoothPlayback = QVSmoothPlaybackCB->isChecked();
    State.AutoPhoneUp = QVAutoPhoneUpEnableCB->isChecked();
    State.AutoPhoneUpSeconds = QVAutoPhoneUpSecondsCE->value();
    // Turns the three radio buttons into the numbers given in BuildIdentificationPage(): 2 for the
    // name, 1 for the login and 0 for the computer name, which is also the result if none is
    // checked.
    State.NickType = QVNameRB->isChecked() ? 2 : QVWindowsLoginRB->isChecked() ? 1 : 0;
    State.Name = CoreText(QVNameE->text());
    State.UseUserSubnet = QVUserSubnetCB->isChecked();
    State.AutoDetection = QVAutoDetectionRB->isChecked();
    // displayText() keeps the blanks of unfilled places, so State always receives four groups of
    // three characters with dots between them. text() would leave the blanks out.
    State.Mask = CoreText(QVIPMaskME->displayText());
    State.UseIPList = QVSubnetIPListCB->isChecked();
    State.IPEntry = CoreText(QVEditIPRecordInListE->text());
    for (int i = 0; i < 6; ++i)
        State.Devices[i] = DeviceLists[i]->currentIndex();
    State.TalkFrequency = QVTalkFrequencyCB->currentIndex();
    State.TalkCodec = QVTalkCodecCB->currentIndex();
    State.SpeakerFrequency = QVSpeakerFrequencyCB->currentIndex();
    State.SpeakerCodec = QVSpeakerCodecCB->currentIndex();
    State.Stereo = QVSpeakerEnableStereoModeCB->isChecked();
    State.SixteenBit = QVSpeakerEnable16BitModeCB->isChecked();
    State.EchoCancellation = QVEchoCancellationCB->isChecked();
    State.NoiseSuppression = QVNoiseSuppressionCB->isChecked();
    State.AutomaticGain = QVAutomaticGainCB->isChecked();
}

void TQVOptionsForm::WriteControls() {
    Writing = true;
    const QSignalBlocker blockSounds(QVSoundsLV);
    QVSoundPathE->setText(QtText(State.SoundPath));
    if (QVLanguageCB->count() != static_cast<int>(State.LanguageEntries.size()))
        SetItems(QVLanguageCB, State.LanguageEntries);
    QVLanguageCB->setCurrentIndex(State.SelectedLanguage);
    QVDesktopNotificationsCB->setChecked(State.DesktopNotifications);
    QVSmoothPlaybackCB->setChecked(State.SmoothPlayback);
    QVAutoPhoneUpEnableCB->setChecked(State.AutoPhoneUp);
    QVAutoPhoneUpSecondsCE->setValue(State.AutoPhoneUpSeconds);
    QVNickValue->setText(QtText(State.InfoNick));
    QVComputerNameValue->setText(QtText(State.InfoComputerName));
    QVLoginValue->setText(QtText(State.InfoLogin));
    QVIPAddressValue->setText(QtText(State.InfoAddress));
    (State.NickType == 2   ? QVNameRB
     : State.NickType == 1 ? QVWindowsLoginRB
                           : QVComputerNameRB)
        ->setChecked(true);
    QVNameE->setText(QtText(State.Name));
    QVUserSubnetCB->setChecked(State.UseUserSubnet);
    (State.AutoDetection ? QVAutoDetectionRB : QVIPMaskRB)->setChecked(true);
    QVIPMaskME->setText(QtText(State.Mask));
    QVSubnetIPListCB->setChecked(State.UseIPList);
    const int ipRow = QVSubnetIPListLB->currentRow();
    SetListItems(QVSubnetIPListLB, State.IPList.Entries());
    if (ipRow < QVSubnetIPListLB->count())
        QVSubnetIPListLB->setCurrentRow(ipRow);
    QVEditIPRecordInListE->setText(QtText(State.IPEntry));
    for (int i = 0; i < 6; ++i) {
        const auto& names = i % 2 == 0 ? State.OutDevices : State.InDevices;
        if (ItemsOf(DeviceLists[i]) != names)
            SetItems(DeviceLists[i], names);
        DeviceLists[i]->setCurrentIndex(State.Devices[i]);
    }
    SetItems(QVTalkFrequencyCB, State.Frequencies);
    SetItems(QVSpeakerFrequencyCB, State.Frequencies);
    QVTalkFrequencyCB->setCurrentIndex(State.TalkFrequency);
    QVSpeakerFrequencyCB->setCurrentIndex(State.SpeakerFrequency);
    QVTalkCodecCB->setCurrentIndex(State.TalkCodec);
    QVSpeakerCodecCB->setCurrentIndex(State.SpeakerCodec);
    QVSpeakerEnableStereoModeCB->setChecked(State.Stereo);
    QVSpeakerEnable16BitModeCB->setChecked(State.SixteenBit);
    QVEchoCancellationCB->setChecked(State.EchoCancellation);
    QVNoiseSuppressionCB->setChecked(State.NoiseSuppression);
    QVAutomaticGainCB->setChecked(State.AutomaticGain);
    QVVoiceProcessingRateL->setVisible(State.ProcessingRateNote);
    for (int log = 0; log < 3; ++log) {
        LogCheckBoxes[log]->setChecked(State.LogEnabled[log]);
        LogPathEdits[log]->setText(QtText(State.LogPath[log]));
    }
    Writing = false;
    UpdateEnabling();
}

// Derives which controls are usable from the widgets alone, not from State, so it can run right
// after a click and repeating it does no harm. It reaches into several pages, so all of them must
// exist.
void TQVOptionsForm::UpdateEnabling() {
    QVNameE->setEnabled(QVNameRB->isChecked());
    const bool subnet = QVUserSubnetCB->isChecked();
    QVUserSubnetP->setEnabled(subnet);
    // The mask can be typed only when the user subnet is in use and the mask is entered by hand;
    // with automatic detection the field is greyed although its panel is enabled.
    QVIPMaskME->setEnabled(subnet && QVIPMaskRB->isChecked());
    QVSubnetIPListP->setEnabled(QVSubnetIPListCB->isChecked());
    for (QWidget* w : AutoPhoneUpWidgets)
        w->setEnabled(QVAutoPhoneUpEnableCB->isChecked());
    QVTranslucentP->setEnabled(QVEnableTranslucentCB->isChecked());
    for (int log = 0; log < 3; ++log)
        LogPathEdits[log]->parentWidget()->setEnabled(LogCheckBoxes[log]->isChecked());
}

// Makes the three buttons show what the model says. setChecked() does not send clicked, so the
// handlers are not called again from here. The stop button is released each time, since it acts as
// a push button that does not stay down.
void TQVOptionsForm::WriteAutoresponderButtons() {
    const auto& b = AutoresponderPage.Buttons();
    QVAutoresponderPlaySB->setChecked(b.PlayDown);
    QVAutoresponderRecordSB->setChecked(b.RecordDown);
    QVAutoresponderStopSB->setChecked(false);
    QVAutoresponderPlaySB->setEnabled(b.PlayEnabled);
    QVAutoresponderRecordSB->setEnabled(b.RecordEnabled);
    QVAutoresponderStopSB->setEnabled(b.StopEnabled);
    // The timer is only stopped here. Starting it is left to the play handler, so a tick that
    // finds playback over ends the ticking itself.
    if (!b.TimerRunning)
        QVPlayTimer->stop();
}

void TQVOptionsForm::ApplyClicked() {
    ReadControls();
    Controller.Apply(State);
    ApplyReceiveFolder();
    WriteControls();
}

// Gives the controller the current controls, lets it deal with the cancelled edits in State and
// shows the result before the dialog closes. reject() then goes through done(), which stops
// playback and recording.
void TQVOptionsForm::CancelClicked() {
    ReadControls();
    Controller.Cancel(State);
    WriteControls();
    reject();
}

// Plays the path as it stands in the field, applied or not. The path is resolved first, so the
// check and the player work on the same file. An unplayable file or an unset PlaySound handler
// ends the call silently.
void TQVOptionsForm::PlaySoundClicked() {
    const std::string path = AppPaths::Resolve(CoreText(QVSoundPathE->text()));
    if (!TSoundFileCheck::FileIsPlayable(path) || !PlaySound)
        return;
    PlaySound(QString::fromStdString(path));
}

void TQVOptionsForm::ChooseSoundFile() {
    const QString file = ChooseFile(SoundDialogTitle, DialogFilter(SoundFilter), "wav");
    // An empty result means the dialog was cancelled, and the path in the field is kept.
    if (!file.isEmpty())
        QVSoundPathE->setText(file);
}

void TQVOptionsForm::ChooseLogFile(int log) {
    const QString file =
        ChooseFile("Log file search", DialogFilter("Text files|*.txt|Log files|*.log"), "txt");
    if (file.isEmpty())
        return;
    // The field is read-only and ReadControls() skips it, so the new path has to be both shown and
    // handed to the controller here.
    LogPathEdits[log]->setText(file);
    Controller.SetLogPath(State, log, CoreText(file));
}

bool TQVOptionsForm::TranslucencyEnabled() const {
    return QVEnableTranslucentCB->isChecked();
}
// Gives the slider position, 0 to 50, and not a percentage; the same holds for the messages window
// below.
int TQVOptionsForm::MainTranslucency() const {
    return QVMainTranslucentTB->value();
}
int TQVOptionsForm::MessageTranslucency() const {
    return QVMessageTranslucentTB->value();
}

// Sets the positions before the check box, so that switching translucency on already reports the
// new values. Each widget that changes sends its own signal, and the closing call comes on top, so
// OnTranslucency can run up to four times. That last call makes sure it runs at least once even
// when nothing changed.
void TQVOptionsForm::SetTranslucency(bool enabled, int mainPosition, int messagePosition) {
    QVMainTranslucentTB->setValue(mainPosition);
    QVMessageTranslucentTB->setValue(messagePosition);
    QVEnableTranslucentCB->setChecked(enabled);
    TranslucencyChanged();
}

// Reports all three values together at each change, so the receiver needs no memory of the earlier
// ones. It works at once and does not wait for Apply.
void TQVOptionsForm::TranslucencyChanged() {
    UpdateEnabling();
    if (OnTranslucency)
        OnTranslucency(TranslucencyEnabled(), MainTranslucency(), MessageTranslucency());
}
