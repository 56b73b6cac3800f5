#include "ui/TQuorvaneMainForm.h"
#include "ui/QVWindowSnap.h"

#include "comm/manager/TQVMan.h"
#include "comm/present/SnapToWorkArea.h"
#include "comm/present/TListSelection.h"
#include "comm/present/TMixerCommand.h"
#include "comm/present/TOptionsModel.h"
#include "comm/present/TPeerListSelection.h"
#include "net/ManagerState.h"
#include "platform/AppPaths.h"
#include "platform/TAutostartEntry.h"
#include "platform/TMessageBox.h"
#include "settings/QVLanguageKeys.h"
#include "settings/TQVSettingsRepository.h"
#include "ui/QVText.h"
#include "ui/TElidedLabel.h"
#include "ui/TLevelMeterWidget.h"
#include "ui/TQVAboutBox.h"
#include "ui/TQVArtwork.h"
#include "ui/TQVConferencePasswordForm.h"
#include "ui/TQVOptionsForm.h"
#include "ui/TX11Identity.h"
#include "ui/TX11TrayWatch.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// Holds the address by which ShowHint finds the row's user in the manager.
constexpr int AddressRole = Qt::UserRole + 1;
constexpr int DropTargetRole = Qt::UserRole + 2;
// Limit of the one-line entry. The multi-line entry has none of its own, so ToggleMultiLine cuts
// its text to this length when it goes back.
constexpr int MaxEntryLength = 2000;

// The status texts as the window starts with them; a language file
// replaces them. The received-message text starts in lower case here.
const std::pair<const char*, const char*> BuiltInStatusTexts[] = {
    {"StatusBarMessage_TalkWith", "Talk with"},
    {"StatusBarMessage_Call", "Call"},
    {"StatusBarMessage_Busy", "Busy"},
    {"StatusBarMessage_ReceiveMessage", "receive message"},
    {"StatusBarMessage_UserNotSelected", "User not selected!"},
    {"StatusBarMessage_SpeakerExist", "Speaker is exist"},
    {"StatusBarMessage_SoundCardNotFind", "Sound card is not find"},
    {"StatusBarMessage_PortBusy", "UDP port 2000 is used by another program: nobody is heard"},
    {"StatusBarMessage_NoHotKey",
     "Ctrl+Alt+N is not available in this desktop session: use the tray or the window list"},
    {"StatusBarMessage_kHz", "kHz"},
    {"StatusBarMessage_Bit", "bit"},
    {"StatusBarMessage_Mono", "mono"},
    {"StatusBarMessage_Stereo", "stereo"},
    {"StatusBarMessage_BroadcastQuality", "Broadcast quality"}};

// The list rows as the selection rule sees them: the model keeps icons,
// check marks and the current row; the widget knows which row is selected.
class TRowsAdapter final : public TModelListRows {
public:
    TRowsAdapter(TUserListModel& model, QListWidget& list) : TModelListRows(model), Widget(list) {}
    // The current row and the selected rows are separate things in this list: a Ctrl+click can
    // leave the current row unselected. That counts as no selection and gives -1.
    int SelectedRow() const override {
        QListWidgetItem* item = Widget.currentItem();
        return item && item->isSelected() ? Widget.row(item) : -1;
    }
    // Undoes a selection that the rule turned down. The refused row is cleared in both the model
    // and the widget, then the earlier row is selected again in both. With a negative currentRow
    // there is no row to go back to, and the clearing is all that happens.
    void ShowRefusedSelection(int selectedRow, int currentRow) override {
        List.SetSelected(selectedRow, false);
        if (QListWidgetItem* item = Widget.item(selectedRow))
            item->setSelected(false);
        if (currentRow >= 0) {
            List.SetSelected(currentRow, true);
            List.SetDropTarget(currentRow, true);
            // ClearAndSelect also drops the other rows of a multiple selection, so the widget ends
            // up with this row alone.
            Widget.setCurrentRow(currentRow, QItemSelectionModel::ClearAndSelect);
        }
    }

private:
    QListWidget& Widget;
};

// Hot tracking: the row under the pointer is underlined, like a link.
class THotTrackDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call takes the font from the item, bold for a drop target, and the underline is
        // then added to that font.
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_MouseOver)
            option->font.setUnderline(true);
    }
};

// A flat speed button whose keyboard focus shows on any theme: styles mark
// it with a faint frame that a dark palette all but hides.
class TSpeedButton : public QToolButton {
protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

QToolButton* ControlButton(const char* name, TQVArtwork::TGlyph glyph) {
    auto* button = new TSpeedButton;
    button->setObjectName(name);
    button->setIcon(TQVArtwork::Glyph(glyph));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(22, 22);
    button->setAutoRaise(true);
    return button;
}

QSlider* VolumeBar(const char* name) {
    auto* bar = new QSlider(Qt::Vertical);
    bar->setObjectName(name);
    // Upside down like the mixer's own controls: the top is the loudest.
    bar->setRange(0, 65535);
    // A vertical slider normally has its minimum at the bottom. Inverted, 0 is at the top, so a
    // larger value means a quieter setting.
    bar->setInvertedAppearance(true);
    // 65535 / 10 is 6553.5, so the marks divide the bar into about ten steps.
    bar->setTickInterval(6553);
    bar->setTickPosition(QSlider::TicksLeft);
    bar->setFixedHeight(75);
    return bar;
}
} // namespace

TQuorvaneMainForm::TQuorvaneMainForm(TQVMan& man, QWidget* parent) : QMainWindow(parent), Man(man) {
    setObjectName("QuorvaneMainForm");
    setWindowTitle(TMainFormModel::BaseCaption);
    setWindowIcon(TQVArtwork::ApplicationIcon());
    for (const auto& [key, text] : BuiltInStatusTexts)
        KeptTexts[key] = text;
    // Kept keys are texts the code reads later instead of handing them to a widget. The built-in
    // texts were stored first and win over the defaults of this table.
    for (const QVLanguageKey& key : LanguageKeys(QVLanguageSection::QuorvaneMainForm))
        if (key.Kept && !KeptTexts.contains(key.Key))
            KeptTexts[key.Key] = key.Default;
    // The order matters: menus and tool buttons are made from the actions, and BuildAccessibility
    // wraps setters that the earlier steps registered. The tray icon further down needs the menu
    // from BuildMenus.
    BuildActions();
    BuildMenus();
    BuildCentral();
    BuildAccessibility();
    // The icon exists even while no tray is there: Qt docks it as soon as a
    // panel offers a tray, and again after the panel restarts.
    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setContextMenu(SysTrayPopupMenu);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) { TrayActivated(r); });
    const TAutostartEntry autostart(TAutostartEntry::DefaultPath());
    // The manager keeps the path so that ToggleRunOnStartUp changes the same entry that is looked
    // at here.
    Man.SetStartupLinkPath(autostart.FilePath());
    // setChecked does not emit triggered, so showing the tick does not write the entry again.
    ARunOnStartUp->setChecked(autostart.Exists());
    // The close button is the only one: minimising is the tray's business,
    // and the window has no use for the whole screen.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(284, 180);
    // Reads the tick of the multi-line action, so it cannot come before BuildActions.
    UpdateMinimumSize();
    TX11Identity::Apply(this, "TQuorvaneMainForm");
}

TQuorvaneMainForm::~TQuorvaneMainForm() {
    // Attach handed this window to the manager as five views. They are withdrawn before the
    // widgets go, or the manager could still call into a destroyed window.
    Man.DetachViews(this);
}

// Creates an action whose key is both its object name and the key of its text in a language file.
// A given shortcut works in the whole application, not just in this window.
QAction* TQuorvaneMainForm::Action(const char* key, const QString& text,
                                   const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setObjectName(key);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // A shortcut needs a widget that holds its action; adding it to the window makes the key work
    // without any menu or button.
    addAction(action);
    TextTargets[key] = [action](const QString& t) { action->setText(t); };
    return action;
}

void TQuorvaneMainForm::BuildActions() {
    ATalk = Action("ATalk", "Talk");
    AConference = Action("AConference", "Conference");
    ARadio = Action("ARadio", "State \"Radio\"");
    AMessage = Action("AMessage", "Send message");
    // A checkable action flips its tick before triggered is emitted, so the handlers already see
    // the new tick. ShowVoiceControls later sets the ticks to the state it is given.
    for (QAction* a : {ATalk, AConference, ARadio, AMessage})
        a->setCheckable(true);
    ATalk->setIcon(TQVArtwork::Glyph(TQVArtwork::TGlyph::Talk));
    AConference->setIcon(TQVArtwork::Glyph(TQVArtwork::TGlyph::Conference));
    ARadio->setIcon(TQVArtwork::Glyph(TQVArtwork::TGlyph::Radio));
    AMessage->setIcon(TQVArtwork::Glyph(TQVArtwork::TGlyph::Message));
    TextTargets["ButtonTalkHint"] = [this](const QString& t) { ATalk->setToolTip(t); };
    TextTargets["ButtonConferenceHint"] = [this](const QString& t) { AConference->setToolTip(t); };
    TextTargets["ButtonRadioHint"] = [this](const QString& t) { ARadio->setToolTip(t); };
    TextTargets["ButtonMessagesHint"] = [this](const QString& t) { AMessage->setToolTip(t); };
    // Once set explicitly, a tip no longer follows the action's text. From here on it changes
    // through the hint keys registered above.
    for (QAction* a : {ATalk, AConference, ARadio, AMessage})
        a->setToolTip(a->text());

    AExit = Action("MemuCommandsExit", "&Exit", QKeySequence(Qt::ALT | Qt::Key_F4));
    AAbout = Action("MemuHelpAbout", "&About");
    AImIsAbsent = Action("MemuServiceImIsAbsent", "I'm is absent");
    AImIsAbsent->setCheckable(true);
    AImIsAbsent->setIcon(TQVArtwork::ListImage(2));
    AOptions = Action("MemuServiceSettings", "&Options...", QKeySequence(Qt::CTRL | Qt::Key_P));
    AHelp = Action("MemuHelpHelp", "&Help", QKeySequence(Qt::Key_F1));
    AViewMessage = Action("MemuViewMessages", "&Messages", QKeySequence(Qt::CTRL | Qt::Key_S));
    ARunOnStartUp = Action("MemuServiceRunOnStartUp", "Run on startup");
    ARunOnStartUp->setCheckable(true);
    MIRefreshUserList =
        Action("MemuCommandsRefreshUserList", "&Refresh user list", QKeySequence(Qt::Key_F5));
    MIMixer = Action("MemuServiceMixer", "&Mixer", QKeySequence(Qt::CTRL | Qt::Key_M));
    MIDisableSoundMessages = Action("MemuServiceDisableSoundMessages", "Disable sound messages",
                                    QKeySequence(Qt::CTRL | Qt::Key_D));
    MIDisableSoundMessages->setCheckable(true);
    MIAlwaysOnTop =
        Action("MemuServiceAlwaysOnTop", "&Always on top", QKeySequence(Qt::CTRL | Qt::Key_T));
    MIAlwaysOnTop->setCheckable(true);
    MIMultiLineMessage =
        Action("MemuViewMultiLineMessage", "&Multi line messages", QKeySequence(Qt::Key_F6));
    MIMultiLineMessage->setCheckable(true);
    MISpeaker = Action("MemuRadioSpeaker", "Speaker");
    MISpeaker->setIcon(TQVArtwork::ListImage(11));
    MIListener = Action("MemuRadioListener", "Listener");
    MIListener->setIcon(TQVArtwork::ListImage(9));
    // F2 and F9 belong to the application-wide key handling; the menu only
    // names them.
    QVCallMI = Action("PopupMenuItemTalk", "Talk");
    QVCallMI->setIcon(TQVArtwork::ListImage(7));
    QVSendMessageMI = Action("PopupMenuItemMessage", "Message");
    // Not passed to Action(), which would make the key application-wide and let it compete with
    // the other key handling.
    QVCallMI->setShortcut(QKeySequence(Qt::Key_F2));
    QVCallMI->setShortcutContext(Qt::WidgetShortcut);
    QVSendMessageMI->setShortcut(QKeySequence(Qt::Key_F9));
    QVSendMessageMI->setShortcutContext(Qt::WidgetShortcut);

    // Each callback is tested when the command arrives, not when it is connected, so callbacks can
    // be assigned after construction. One that is not set makes the command do nothing.
    connect(ATalk, &QAction::triggered, this, [this] {
        if (OnTalk)
            OnTalk();
    });
    connect(AConference, &QAction::triggered, this, [this] {
        if (OnConference)
            OnConference();
    });
    connect(ARadio, &QAction::triggered, this, [this] {
        if (OnRadio)
            OnRadio();
    });
    connect(AMessage, &QAction::triggered, this, [this] {
        if (OnMessage)
            OnMessage();
    });
    connect(MISpeaker, &QAction::triggered, this, [this] {
        if (OnSpeaker)
            OnSpeaker();
    });
    connect(MIListener, &QAction::triggered, this, [this] {
        if (OnListener)
            OnListener();
    });
    connect(AExit, &QAction::triggered, this, [this] {
        if (OnExit)
            OnExit();
    });
    connect(AAbout, &QAction::triggered, this, &TQuorvaneMainForm::ShowAbout);
    connect(AOptions, &QAction::triggered, this, &TQuorvaneMainForm::ShowOptions);
    connect(AImIsAbsent, &QAction::triggered, this, &TQuorvaneMainForm::ToggleAbsent);
    connect(AHelp, &QAction::triggered, this, &TQuorvaneMainForm::OpenHelp);
    connect(AViewMessage, &QAction::triggered, this, [this] {
        if (!AboutBoxOpen() && OnViewMessages)
            OnViewMessages();
    });
    connect(ARunOnStartUp, &QAction::triggered, this, &TQuorvaneMainForm::ToggleRunOnStartUp);
    connect(MIRefreshUserList, &QAction::triggered, this, [this] { Man.RefreshUserList(); });
    connect(MIMixer, &QAction::triggered, this, &TQuorvaneMainForm::OpenMixer);
    connect(MIDisableSoundMessages, &QAction::triggered, this,
            &TQuorvaneMainForm::ToggleDisableSounds);
    connect(MIAlwaysOnTop, &QAction::triggered, this, &TQuorvaneMainForm::ToggleAlwaysOnTop);
    connect(MIMultiLineMessage, &QAction::triggered, this, &TQuorvaneMainForm::ToggleMultiLine);
    connect(QVCallMI, &QAction::triggered, this, &TQuorvaneMainForm::TalkFromMenu);
    connect(QVSendMessageMI, &QAction::triggered, this, &TQuorvaneMainForm::MessageFromMenu);
}

void TQuorvaneMainForm::BuildMenus() {
    auto menu = [this](const char* key, const QString& title) {
        QMenu* m = menuBar()->addMenu(title);
        m->setObjectName(key);
        TextTargets[key] = [m](const QString& t) { m->setTitle(t); };
        return m;
    };
    QMenu* commands = menu("MemuCommands", "&Commands");
    commands->addAction(MIRefreshUserList);
    commands->addAction(AExit);
    QMenu* service = menu("MemuService", "&Service");
    service->addAction(MIMixer);
    service->addAction(MIDisableSoundMessages);
    service->addAction(MIAlwaysOnTop);
    service->addAction(ARunOnStartUp);
    service->addAction(AImIsAbsent);
    service->addAction(AOptions);
    QMenu* view = menu("MemuView", "&View");
    view->addAction(AViewMessage);
    view->addAction(MIMultiLineMessage);
    QMenu* help = menu("MemuHelp", "&Help");
    help->addAction(AHelp);
    help->addSeparator();
    help->addAction(AAbout);

    SysTrayPopupMenu = new QMenu(this);
    SysTrayPopupMenu->setObjectName("SysTrayPopupMenu");
    SysTrayPopupMenu->addAction(AOptions);
    SysTrayPopupMenu->addSeparator();
    SysTrayPopupMenu->addAction(AImIsAbsent);
    SysTrayPopupMenu->addSeparator();
    SysTrayPopupMenu->addAction(AHelp);
    SysTrayPopupMenu->addAction(AAbout);
    SysTrayPopupMenu->addSeparator();
    SysTrayPopupMenu->addAction(AExit);

    RadioPopupMenu = new QMenu(this);
    RadioPopupMenu->setObjectName("RadioPopupMenu");
    RadioPopupMenu->addAction(MISpeaker);
    RadioPopupMenu->addAction(MIListener);

    QVUserContextPM = new QMenu(this);
    QVUserContextPM->setObjectName("QVUserContextPM");
    QVUserContextPM->addAction(QVCallMI);
    QVUserContextPM->addAction(QVSendMessageMI);
    // Only a copy of ours can take files; the menu offers them for its row.
    QVSendFilesMI = new QAction("Send files...", this);
    QVSendFilesMI->setObjectName("QVSendFilesMI");
    QVSendFolderMI = new QAction("Send a folder...", this);
    QVSendFolderMI->setObjectName("QVSendFolderMI");
    QVUserContextPM->addAction(QVSendFilesMI);
    QVUserContextPM->addAction(QVSendFolderMI);
    connect(QVUserContextPM, &QMenu::aboutToShow, this, [this] {
        const bool ours = !CurrentQuorvaneAddress().empty() && OnSendFiles;
        QVSendFilesMI->setVisible(ours);
        QVSendFolderMI->setVisible(ours);
    });
    connect(QVSendFilesMI, &QAction::triggered, this, [this] {
        const std::string address = CurrentQuorvaneAddress();
        const QStringList names = QFileDialog::getOpenFileNames(this, QVSendFilesMI->text());
        std::vector<std::string> paths;
        for (const QString& n : names)
            paths.push_back(n.toStdString());
        if (!address.empty() && !paths.empty() && OnSendFiles)
            OnSendFiles(address, paths);
    });
    connect(QVSendFolderMI, &QAction::triggered, this, [this] {
        const std::string address = CurrentQuorvaneAddress();
        const QString folder = QFileDialog::getExistingDirectory(this, QVSendFolderMI->text());
        if (!address.empty() && !folder.isEmpty() && OnSendFiles)
            OnSendFiles(address, {folder.toStdString()});
    });
    MITransfers = new QAction("File transfers", this);
    MITransfers->setObjectName("MITransfers");
    connect(MITransfers, &QAction::triggered, this, [this] {
        if (OnShowTransfers)
            OnShowTransfers();
    });
    menuBar()->findChild<QMenu*>("MemuService")->addAction(MITransfers);
    // Their texts are in the transfer texts' section of the language files.
    TextTargets["MenuSendFiles"] = [this](const QString& t) { QVSendFilesMI->setText(t); };
    TextTargets["MenuSendFolder"] = [this](const QString& t) { QVSendFolderMI->setText(t); };
    TextTargets["MenuTransfers"] = [this](const QString& t) { MITransfers->setText(t); };
    TextTargets["HintFiles"] = [this](const QString& t) { FilesHint = t; };
}

std::string TQuorvaneMainForm::CurrentQuorvaneAddress() const {
    QListWidgetItem* item = MyListView ? MyListView->currentItem() : nullptr;
    if (!item)
        return {};
    const int row = Man.UserList().FindByAddress(item->data(AddressRole).toString().toStdString());
    if (row < 0 || !Man.UserList().Row(row).Quorvane)
        return {};
    return Man.UserList().Row(row).Address;
}

void TQuorvaneMainForm::ShowTrayMessage(const QString& title, const QString& text) {
    if (TrayIcon && TrayIcon->isVisible())
        TrayIcon->showMessage(title, text);
}

bool TQuorvaneMainForm::DropFiles(QEvent* event) {
    // Files dropped on the row of a copy of ours are offered to it; on any
    // other row, or anything but local files, the drop is refused.
    auto* drag = static_cast<QDropEvent*>(event);
    QListWidgetItem* item = MyListView->itemAt(drag->position().toPoint());
    std::string address;
    if (item) {
        const int row =
            Man.UserList().FindByAddress(item->data(AddressRole).toString().toStdString());
        if (row >= 0 && Man.UserList().Row(row).Quorvane)
            address = Man.UserList().Row(row).Address;
    }
    std::vector<std::string> paths;
    if (drag->mimeData()->hasUrls())
        for (const QUrl& url : drag->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
    if (address.empty() || paths.empty() || !OnSendFiles) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        OnSendFiles(address, paths);
    return true;
}

void TQuorvaneMainForm::BuildCentral() {
    MyListView = new QListWidget;
    MyListView->setObjectName("MyListView");
    // Several rows may be selected (Ctrl and Shift with the mouse); the
    // current one of them is the addressee.
    MyListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MyListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MyListView->setIconSize(QSize(16, 16));
    MyListView->setMouseTracking(true);
    MyListView->viewport()->setCursor(Qt::PointingHandCursor);
    MyListView->setItemDelegate(new THotTrackDelegate(MyListView));
    MyListView->viewport()->installEventFilter(this);
    MyListView->installEventFilter(this);
    MyListView->setContextMenuPolicy(Qt::CustomContextMenu);
    MyListView->viewport()->setAcceptDrops(true);
    connect(MyListView, &QListWidget::itemClicked, this, [this] { SyncListSelection(); });
    connect(MyListView, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (Mirroring)
            return;
        // A check box ticked with the mouse counts in the same click.
        Man.UserList().SetChecked(MyListView->row(item), item->checkState() == Qt::Checked);
        SyncListSelection();
    });
    connect(MyListView, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (MyListView->currentItem() && MyListView->currentItem()->isSelected())
            QVUserContextPM->popup(MyListView->viewport()->mapToGlobal(at));
    });

    MyStatusBar = new TElidedLabel;
    MyStatusBar->setObjectName("MyStatusBar");
    statusBar()->addWidget(MyStatusBar, 1);
    statusBar()->setSizeGripEnabled(true);

    QVSMSEditP = new QWidget;
    QVSMSEditP->setObjectName("QVSMSEditP");
    QVSMSEdit = new QLineEdit;
    QVSMSEdit->setObjectName("QVSMSEdit");
    QVSMSEdit->setMaxLength(MaxEntryLength);
    QVSMSMemo = new QPlainTextEdit;
    QVSMSMemo->setObjectName("QVSMSMemo");
    QVSMSMemo->setFixedHeight(56);
    QVSMSMemo->hide();
    // Enter sends to everybody: the empty entry says so before anyone types.
    const auto hint = [this](const char* key, auto* entry, const char* text) {
        entry->setPlaceholderText(text);
        TextTargets[key] = [entry](const QString& t) { entry->setPlaceholderText(t); };
    };
    // The one-line hint is short enough for the designed width; the tip
    // says it in full, also for a font that makes the short one too long.
    hint("EntryHint", QVSMSEdit, "Enter: chat; Alt+Enter: to ticked users");
    const auto tip = [this](const QString& t) {
        QVSMSEdit->setToolTip(t);
        QVSMSEdit->setAccessibleDescription(t);
    };
    tip("Enter: chat to everybody; Alt+Enter: message to ticked users");
    TextTargets["EntryTip"] = tip;
    hint("EntryHintMultiLine", QVSMSMemo,
         "Ctrl+Enter: chat to everybody; Ctrl+Alt+Enter: message to ticked users");
    auto* entry = new QVBoxLayout(QVSMSEditP);
    entry->setContentsMargins(2, 2, 2, 2);
    entry->addWidget(QVSMSEdit);
    entry->addWidget(QVSMSMemo);
    QVSMSEditP->hide();
    // The entry panel takes the status bar's place: the window's height
    // follows whichever shows.
    QVSMSEditP->installEventFilter(this);
    statusBar()->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(MyListView, 1);
    top->addWidget(BuildControlPanel());
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    layout->addLayout(top, 1);
    layout->addWidget(QVSMSEditP);
    setCentralWidget(central);
}

QWidget* TQuorvaneMainForm::BuildControlPanel() {
    auto* panel = new QWidget;
    panel->setObjectName("QVControlP");
    panel->setFixedWidth(100);
    SBCall = ControlButton("SBCall", TQVArtwork::TGlyph::Talk);
    SBConference = ControlButton("SBConference", TQVArtwork::TGlyph::Conference);
    SBRadio = ControlButton("SBRadio", TQVArtwork::TGlyph::Radio);
    SBSMS = ControlButton("SBSMS", TQVArtwork::TGlyph::Message);
    SBCall->setDefaultAction(ATalk);
    SBConference->setDefaultAction(AConference);
    SBRadio->setDefaultAction(ARadio);
    SBSMS->setDefaultAction(AMessage);
    // The right button on the conference button asks for a password first.
    SBConference->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SBConference, &QToolButton::customContextMenuRequested, this,
            &TQuorvaneMainForm::ConferenceRightClick);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    for (QToolButton* b : {SBCall, SBConference, SBRadio, SBSMS})
        buttons->addWidget(b);

    auto picture = [](const char* name, TQVArtwork::TGlyph glyph) {
        auto* label = new QLabel;
        label->setObjectName(name);
        label->setPixmap(TQVArtwork::Glyph(glyph).pixmap(18, 18));
        label->setFixedSize(25, 25);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    Snd = picture("Snd", TQVArtwork::TGlyph::SoundOff);
    Mic = picture("Mic", TQVArtwork::TGlyph::MicOff);
    QVSndTrackBar = VolumeBar("QVSndTrackBar");
    QVMicTrackBar = VolumeBar("QVMicTrackBar");
    QVSndTrackBar->setToolTip("Sound volume control");
    QVMicTrackBar->setToolTip("Microphone sensitivity control");
    QVInVoiceI = new TLevelMeterWidget;
    QVInVoiceI->setObjectName("QVInVoiceI");
    QVOutVoiceI = new TLevelMeterWidget;
    QVOutVoiceI->setObjectName("QVOutVoiceI");
    QVInVoiceI->setToolTip("Volume indicator");
    QVOutVoiceI->setToolTip("Volume indicator");
    QVInVoiceI->OnPress = [this](int y) { Man.SetVoiceBaffle(TMainFormModel::VoiceBaffleForY(y)); };
    QVSoundInMixerLinesPM = new QMenu(this);
    QVSoundInMixerLinesPM->setObjectName("QVSoundInMixerLinesPM");
    Mic->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Mic, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!QVSoundInMixerLinesPM->isEmpty())
            QVSoundInMixerLinesPM->popup(Mic->mapToGlobal(at));
    });
    QVSndMuteUnMuteCB = new QCheckBox;
    QVSndMuteUnMuteCB->setObjectName("QVSndMuteUnMuteCB");
    QVSndMuteUnMuteCB->setChecked(true);
    QVSndMuteUnMuteCB->setToolTip("Sound On/Off");
    QVMicMuteUnMuteCB = new QCheckBox;
    QVMicMuteUnMuteCB->setObjectName("QVMicMuteUnMuteCB");
    QVMicMuteUnMuteCB->setChecked(true);
    QVMicMuteUnMuteCB->setToolTip("Microphone On/Off");
    TextTargets["RegulatorSoundVolume"] = [this](const QString& t) {
        QVSndTrackBar->setToolTip(t);
    };
    TextTargets["RegulatorMicrophoneSensitivity"] = [this](const QString& t) {
        QVMicTrackBar->setToolTip(t);
    };
    TextTargets["BarIndicatorSoundHint"] = [this](const QString& t) { QVInVoiceI->setToolTip(t); };
    TextTargets["BarIndicatorMicrophoneHint"] = [this](const QString& t) {
        QVOutVoiceI->setToolTip(t);
    };
    TextTargets["SwitchSoundOnOffHint"] = [this](const QString& t) {
        QVSndMuteUnMuteCB->setToolTip(t);
    };
    TextTargets["SwitchMicrophoneOnOffHint"] = [this](const QString& t) {
        QVMicMuteUnMuteCB->setToolTip(t);
    };

    // The rows touch, so that at the default font the panel needs exactly the
    // height the designed window leaves it; the sliders and the check boxes
    // bring their own margins.
    auto* sound = new QGridLayout;
    sound->setHorizontalSpacing(2);
    sound->setVerticalSpacing(0);
    sound->addWidget(Snd, 0, 0, 1, 2, Qt::AlignHCenter);
    sound->addWidget(Mic, 0, 2, 1, 2, Qt::AlignHCenter);
    sound->addWidget(QVSndTrackBar, 1, 0, Qt::AlignRight);
    sound->addWidget(QVInVoiceI, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    sound->addWidget(QVMicTrackBar, 1, 2, Qt::AlignRight);
    sound->addWidget(QVOutVoiceI, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    sound->addWidget(QVSndMuteUnMuteCB, 2, 0, 1, 2, Qt::AlignHCenter);
    sound->addWidget(QVMicMuteUnMuteCB, 2, 2, 1, 2, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addLayout(sound);
    layout->addStretch();
    return panel;
}

void TQuorvaneMainForm::BuildAccessibility() {
    // A screen reader says the same texts as the hints, in the same language.
    const std::pair<const char*, QWidget*> spoken[] = {
        {"ButtonTalkHint", SBCall},
        {"ButtonConferenceHint", SBConference},
        {"ButtonRadioHint", SBRadio},
        {"ButtonMessagesHint", SBSMS},
        {"RegulatorSoundVolume", QVSndTrackBar},
        {"RegulatorMicrophoneSensitivity", QVMicTrackBar},
        {"BarIndicatorSoundHint", QVInVoiceI},
        {"BarIndicatorMicrophoneHint", QVOutVoiceI},
        {"SwitchSoundOnOffHint", QVSndMuteUnMuteCB},
        {"SwitchMicrophoneOnOffHint", QVMicMuteUnMuteCB},
    };
    for (const auto& [key, widget] : spoken) {
        const auto shown = TextTargets.value(key);
        // The meters' names are their own (below); their hint describes them.
        const bool names = widget != QVInVoiceI && widget != QVOutVoiceI;
        const auto speak = [widget, names](const QString& t) {
            if (names)
                widget->setAccessibleName(t);
            widget->setAccessibleDescription(t);
        };
        TextTargets[key] = [shown, speak](const QString& t) {
            if (shown)
                shown(t);
            speak(t);
        };
        speak(widget->toolTip().isEmpty() ? widget->objectName() : widget->toolTip());
    }
    const auto named = [this](const char* key, const QString& text, auto apply) {
        apply(text);
        TextTargets[key] = apply;
    };
    named("UserListName", "Users", [this](const QString& t) { MyListView->setAccessibleName(t); });
    named("UserListDescription",
          "Users on the network. Alt+Enter sends a message to the ticked users; F2 calls the "
          "selected user",
          [this](const QString& t) { MyListView->setAccessibleDescription(t); });
    named("EntryName", "Message", [this](const QString& t) {
        QVSMSEdit->setAccessibleName(t);
        QVSMSMemo->setAccessibleName(t);
    });
    // The two meters share one hint; a screen reader tells them apart by
    // these names. The pictures and the status line have no text to say.
    const std::tuple<const char*, const char*, QWidget*> names[] = {
        {"BarIndicatorSoundName", "Output level", QVInVoiceI},
        {"BarIndicatorMicrophoneName", "Microphone level", QVOutVoiceI},
        {"SoundPictureName", "Sound", Snd},
        {"MicrophonePictureName", "Microphone", Mic},
        {"StatusBarName", "Status", MyStatusBar},
    };
    for (const auto& [key, text, widget] : names)
        named(key, text, [widget](const QString& t) { widget->setAccessibleName(t); });
    DescribeMenuKeys();
}

void TQuorvaneMainForm::DescribeMenuKeys() {
    // A menu's keys stand beside its items on screen, but a screen reader
    // says only the menu's name on opening it: its description lists them.
    for (QMenu* menu : findChildren<QMenu*>()) {
        QStringList keys;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && !action->shortcut().isEmpty())
                keys << QString(action->text()).remove('&') + ": " +
                            action->shortcut().toString(QKeySequence::NativeText);
        menu->setAccessibleDescription(keys.join("; "));
    }
}

void TQuorvaneMainForm::Attach() {
    // Registering comes before the filling. Rows that were in the model before this point were not
    // announced to the window, so they are replayed below through the same method that handles new
    // ones.
    Man.AttachViews(
        {.UserList = this, .StatusBar = this, .Tray = this, .Window = this, .Placement = this});
    // Clearing first keeps a repeated call from showing the rows twice.
    OnCleared();
    for (int row = 0; row < Man.UserList().Count(); ++row)
        OnRowInserted(row, Man.UserList().Row(row));
    MIDisableSoundMessages->setChecked(Man.SoundsDisabled());
}

bool TQuorvaneMainForm::ApplyText(const QString& key, const QString& text) {
    const std::string keyText = key.toStdString();
    if (KeptTexts.contains(keyText)) {
        KeptTexts[keyText] = CoreText(text);
        return true;
    }
    const auto target = TextTargets.find(key);
    if (target == TextTargets.end())
        return false;
    (*target)(text);
    DescribeMenuKeys();
    UpdateMinimumSize();
    return true;
}

std::string TQuorvaneMainForm::KeptText(const std::string& key) const {
    // An unknown key gives an empty string.
    return KeptTexts.value(key);
}

// --- the user list ---------------------------------------------------------

void TQuorvaneMainForm::FillItem(QListWidgetItem* item, const TUserListRow& row) const {
    item->setText(QtText(row.Caption));
    item->setData(AddressRole, QString::fromStdString(row.Address));
    item->setIcon(row.Icon >= 0 ? TQVArtwork::ListImage(row.Icon) : QIcon());
    item->setCheckState(row.Checked ? Qt::Checked : Qt::Unchecked);
    item->setData(DropTargetRole, row.DropTarget);
    QFont font = item->font();
    font.setBold(row.DropTarget);
    // A copy of ours, which can take files, stands out a little.
    font.setItalic(row.Quorvane);
    item->setFont(font);
}

QListWidgetItem* TQuorvaneMainForm::MakeItem(const TUserListRow& row) const {
    auto* item = new QListWidgetItem;
    // This replaces the default flags, which would also let rows be dragged. The item is filled
    // before it enters a list, and it belongs to the caller until insertItem takes it over.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    FillItem(item, row);
    return item;
}

// The widget must hold the same rows in the same order as the model, because the itemChanged
// handler passes the widget's row number straight to the model.
void TQuorvaneMainForm::OnRowInserted(int index, const TUserListRow& row) {
    Mirroring = true;
    MyListView->insertItem(index, MakeItem(row));
    Mirroring = false;
}

void TQuorvaneMainForm::OnRowRemoved(int index, const TUserListRow&) {
    Mirroring = true;
    // takeItem gives the ownership back, so the item has to be deleted here. An index outside the
    // list gives null, which delete accepts.
    delete MyListView->takeItem(index);
    Mirroring = false;
}

void TQuorvaneMainForm::OnRowChanged(int from, int to, const TUserListRow& row) {
    Mirroring = true;
    QListWidgetItem* item = MyListView->item(from);
    if (item && from != to) {
        // Taking an item out makes another row current, so this is asked before the move and
        // restored after it.
        const bool current = MyListView->currentItem() == item;
        MyListView->takeItem(from);
        // The target index counts with the item already taken out. Moving row 1 to 3 in A B C D
        // leaves A C D, and inserting at 3 gives A C D B.
        MyListView->insertItem(to, item);
        if (current)
            MyListView->setCurrentItem(item);
    }
    if (item) {
        FillItem(item, row);
        // Works in one direction: a row selected in the model becomes selected here, but an
        // unselected one is left alone, since the widget may hold a selection of several rows.
        if (row.Selected && !item->isSelected())
            item->setSelected(true);
    }
    Mirroring = false;
}

void TQuorvaneMainForm::OnCleared() {
    Mirroring = true;
    MyListView->clear();
    Mirroring = false;
}

void TQuorvaneMainForm::SyncListSelection() {
    TRowsAdapter rows(Man.UserList(), *MyListView);
    TPeerAddresseeRow addressee(Man.Peers());
    TListSelection::SyncListSelection(rows, addressee, Man.State());
}

bool TQuorvaneMainForm::ShowHint(const QPoint& position) {
    QListWidgetItem* item = MyListView->itemAt(position);
    if (!MyListView->hasFocus() || !item) {
        HintTracker.Forget();
        QToolTip::hideText();
        return true;
    }
    if (HintTracker.MovedTo(position.x(), position.y())) {
        const auto user = Man.Users().find(item->data(AddressRole).toString().toStdString());
        LastHint.clear();
        if (user != Man.Users().end()) {
            const TQVUser& u = user->second;
            TUserHintFields fields{u.ComputerName, u.Login,      u.Address, u.OsMajor,
                                   u.OsMinor,      u.OsPlatform, {},        u.VersionSuffix};
            std::copy(u.VersionNumbers.begin(), u.VersionNumbers.end(), fields.Version);
            LastHint = QtText(TMainFormModel::UserHint(fields));
            if (u.QuorvaneVersion != 0)
                LastHint += "\n" + FilesHint;
        }
    }
    if (LastHint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(MyListView->viewport()->mapToGlobal(position), LastHint, MyListView);
    return true;
}

bool TQuorvaneMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MyListView->viewport() && event->type() == QEvent::ToolTip)
        return ShowHint(static_cast<QHelpEvent*>(event)->pos());
    if (watched == MyListView->viewport() &&
        (event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
        return DropFiles(event);
    if (watched == MyListView->viewport() && event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (enter->mimeData()->hasUrls())
            enter->acceptProposedAction();
        return true;
    }
    if (watched == MyListView && event->type() == QEvent::KeyRelease)
        SyncListSelection();
    if ((watched == QVSMSEditP || watched == statusBar()) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        QueueMinimumSize();
    return QMainWindow::eventFilter(watched, event);
}

// Does what a click on the talk button does: set the tick, then run the callback. The callback is
// called by hand because setChecked emits no triggered. The selection is synchronised first, so
// that the addressee is the row the menu was opened for.
void TQuorvaneMainForm::TalkFromMenu() {
    if (Man.State() != ManagerState::Idle)
        return;
    SyncListSelection();
    ATalk->setChecked(true);
    if (OnTalk)
        OnTalk();
}

// Ticks the message button, runs its callback and then starts a private message to the current
// row. The entry is filled after OnMessage, so the prefix goes into the entry as the callback left
// it, and the view mode is read after it too.
void TQuorvaneMainForm::MessageFromMenu() {
    AMessage->setChecked(true);
    if (OnMessage)
        OnMessage();
    QListWidgetItem* item = MyListView->currentItem();
    if (!item)
        return;
    const std::string prefix = TMainFormModel::PrivateMessagePrefix(CoreText(item->text()));
    // In view mode 1 the text goes into this window's own entry; in the others it goes to the chat
    // entry behind FillChatEntry, if that is set.
    if (Man.ViewMode() != 1) {
        if (FillChatEntry)
            FillChatEntry(prefix);
        return;
    }
    const QString text = QtText(prefix);
    // isHidden looks at the entry's own setting. isVisible would also be false while the panel
    // around it is hidden, and the wrong entry would be filled.
    if (!QVSMSEdit->isHidden()) {
        QVSMSEdit->setText(text);
        // The cursor goes behind the prefix, so typing continues after the name.
        QVSMSEdit->setCursorPosition(text.size());
        QVSMSEdit->setFocus();
    } else {
        QVSMSMemo->setPlainText(text);
        QVSMSMemo->moveCursor(QTextCursor::End);
        QVSMSMemo->setFocus();
    }
}

// A right click does not flip the tick as a left click does, so the tick is set by hand here. If
// the conference is already ticked, the callback gets an empty string and the tick is removed; no
// password is asked for.
void TQuorvaneMainForm::ConferenceRightClick() {
    if (AConference->isChecked()) {
        if (OnConferenceRightButton)
            OnConferenceRightButton(std::string());
        AConference->setChecked(false);
        return;
    }
    // A set AskConferencePassword takes the place of the built-in box.
    const std::string password =
        AskConferencePassword ? AskConferencePassword() : AskPasswordInBox();
    AConference->setChecked(true);
    if (OnConferenceRightButton)
        OnConferenceRightButton(password);
}

std::string TQuorvaneMainForm::AskPasswordInBox() {
    TQVConferencePasswordForm box(this);
    // The note is read each time the box opens, so it follows a change of language.
    box.SetNote(QtText(KeptText("ConferencePasswordNote")));
    box.CentreOn(*this);
    box.exec();
    return CoreText(box.Password());
}

// --- voice controls ------------------------------------------------------------

void TQuorvaneMainForm::ShowVoiceControls(const TVoiceActionState& state) {
    // Setting the enabled state and the tick emits no triggered, so showing a state does not start
    // a command. The tool buttons follow their actions.
    AOptions->setEnabled(state.OptionsEnabled);
    ATalk->setEnabled(state.TalkEnabled);
    ARadio->setEnabled(state.RadioEnabled);
    AConference->setEnabled(state.ConferenceEnabled);
    ATalk->setChecked(state.TalkChecked);
    ARadio->setChecked(state.RadioDown);
    AConference->setChecked(state.ConferenceDown);
    AImIsAbsent->setChecked(state.AbsentChecked);
    // A negative number stands for the usual radio picture; others pick an image from the list.
    ARadio->setIcon(state.RadioGlyph >= 0 ? TQVArtwork::ListImage(state.RadioGlyph)
                                          : TQVArtwork::Glyph(TQVArtwork::TGlyph::Radio));
}

void TQuorvaneMainForm::PopupRadioMenu() {
    // popup returns at once; the choice arrives later through the Speaker or Listener action.
    RadioPopupMenu->popup(QCursor::pos());
}

// --- sound controls ------------------------------------------------------------

void TQuorvaneMainForm::SetMixer(TBaseSound& mixer) {
    // To be called once: a second call would connect the same signals again, and each slider move
    // would be handled twice.
    SoundControls = std::make_unique<TSoundControls>(mixer, *this);
    // Runs before the signals are connected, so what it sets on the sliders does not come back as
    // a user's move.
    SoundControls->Setup();
    connect(QVSndTrackBar, &QSlider::valueChanged, this, [this](int position) {
        // Setting a slider's value from the program emits valueChanged as well. The flag keeps a
        // position read from the mixer from being written back to it.
        if (!Mirroring)
            SoundControls->SoundBarChanged(position);
    });
    connect(QVMicTrackBar, &QSlider::valueChanged, this, [this](int position) {
        if (!Mirroring)
            SoundControls->MicBarChanged(position);
    });
    // Clicked comes from the user and not from setChecked, so the check boxes need no Mirroring
    // test.
    connect(QVSndMuteUnMuteCB, &QCheckBox::clicked, this,
            [this](bool ticked) { SoundControls->SoundMuteClicked(ticked); });
    connect(QVMicMuteUnMuteCB, &QCheckBox::clicked, this,
            [this](bool ticked) { SoundControls->MicMuteClicked(ticked); });
}

void TQuorvaneMainForm::MixerChanged() {
    // Before SetMixer there are no controls to update, and the report is dropped.
    if (SoundControls)
        SoundControls->MixerChanged();
}

void TQuorvaneMainForm::ShowSoundBar(bool visible, int position) {
    Mirroring = true;
    QVSndTrackBar->setVisible(visible);
    // A bar that is being hidden keeps its old position.
    if (visible)
        QVSndTrackBar->setValue(position);
    Mirroring = false;
}

void TQuorvaneMainForm::ShowMicBar(bool visible, int position) {
    Mirroring = true;
    QVMicTrackBar->setVisible(visible);
    if (visible)
        QVMicTrackBar->setValue(position);
    Mirroring = false;
}

bool TQuorvaneMainForm::MicTicked() const {
    return QVMicMuteUnMuteCB->isChecked();
}

void TQuorvaneMainForm::SetMicTicked(bool ticked) {
    QVMicMuteUnMuteCB->setChecked(ticked);
}

int TQuorvaneMainForm::MicBarPosition() const {
    return QVMicTrackBar->value();
}

void TQuorvaneMainForm::SetRecordingLines(const std::vector<std::string>& names, int current) {
    // Removes the entries of the previous list; the menu owns them.
    QVSoundInMixerLinesPM->clear();
    // The group is exclusive by default, so ticking one line clears the others.
    auto* group = new QActionGroup(QVSoundInMixerLinesPM);
    for (size_t i = 0; i < names.size(); ++i) {
        QAction* item = QVSoundInMixerLinesPM->addAction(QtText(names[i]));
        item->setCheckable(true);
        // A current index outside the list, such as -1, ticks no line.
        item->setChecked(static_cast<int>(i) == current);
        group->addAction(item);
        // Copied for the lambda, because the caller's list may be gone by the time a line is
        // chosen.
        const std::string name = names[i];
        connect(item, &QAction::triggered, this, [this, name] {
            if (SoundControls)
                SoundControls->LineChosen(name);
        });
    }
}

void TQuorvaneMainForm::SetMicHint(const std::string& name) {
    Mic->setToolTip(QtText(name));
    Mic->setAccessibleDescription(Mic->toolTip());
}

// --- status bar, tray, timer views -------------------------------------------

void TQuorvaneMainForm::ShowStatusText(const std::string& text) {
    MyStatusBar->setText(QtText(text));
    MyStatusBar->UpdateTip();
    MyStatusBar->setAccessibleDescription(MyStatusBar->text());
}

bool TQuorvaneMainForm::HasTray() const {
    return Man.TrayPresence().Available();
}

bool TQuorvaneMainForm::TrayAvailable() const {
    // Until WatchTray has succeeded, the answer is Qt's.
    return TrayWatched ? TrayThere : QSystemTrayIcon::isSystemTrayAvailable();
}

void TQuorvaneMainForm::WatchTray(std::function<void()> changed) {
    // The X server's word, not Qt's tray tracker: the tracker learns that a
    // panel died only after the change is reported here.
    TX11TrayWatch* watch =
        TX11TrayWatch::Install(this, [this, changed = std::move(changed)](bool owned) {
            // Stored before the callback runs, so a callback that asks TrayAvailable gets the new
            // answer. The callback itself must not be empty, since it is called without a test.
            TrayThere = owned;
            changed();
        });
    // Without a watch TrayWatched stays false, and TrayAvailable goes on asking Qt.
    if (watch == nullptr)
        return;
    // Watched first, then looked at: a panel that starts in between is
    // reported as well.
    TrayWatched = true;
    TrayThere = watch->TrayOwned();
}

TWindowPlace TQuorvaneMainForm::WindowPlace() const {
    // A window can be hidden and minimised at once; hidden is tested first and wins.
    if (isHidden())
        return TWindowPlace::Hidden;
    return isMinimized() ? TWindowPlace::Minimized : TWindowPlace::Shown;
}

// Carries out what the tray rule has decided. Show goes through RestoreFromTray, because show()
// alone would leave a minimised window minimised.
void TQuorvaneMainForm::MoveWindow(TWindowMove move) {
    switch (move) {
    case TWindowMove::Stay:
        return;
    case TWindowMove::Show:
        RestoreFromTray();
        return;
    case TWindowMove::Minimize:
        showMinimized();
        return;
    case TWindowMove::Hide:
        hide();
        return;
    }
}

void TQuorvaneMainForm::SetTrayIcon(TrayAction action, int image,
                                    const std::optional<std::string>& tip) {
    // Done ahead of the test for Delete, so the model hears of the tip even when the icon is taken
    // away.
    const QString text = QtText(Model.RememberTrayTip(tip));
    if (action == TrayAction::Delete) {
        TrayAdded = false;
        TrayIcon->hide();
        return;
    }
    TrayImage = image;
    const QIcon icon = image < 0 ? TQVArtwork::ApplicationIcon() : TQVArtwork::ListImage(image);
    TrayAdded = true;
    // Qt complains when a tray icon is shown without a picture, so the picture is set before
    // show().
    TrayIcon->setIcon(icon);
    TrayIcon->setToolTip(text);
    TrayIcon->show();
}

QString TQuorvaneMainForm::TrayTip() const {
    return QtText(Model.LastTrayTip());
}

void TQuorvaneMainForm::TrayActivated(int reason) {
    // Trigger is the plain click; other kinds, such as a double or right click, are ignored. So is
    // any click while the about box or the options dialog is open, which keeps the window in place
    // beneath its dialog.
    if (reason != QSystemTrayIcon::Trigger || AboutBoxOpen() || OptionsDialogVisible())
        return;
    // A click on the tray icon brings the window back, or puts it away
    // when it is already in front.
    if (isHidden() || isMinimized())
        RestoreFromTray();
    else
        HideToTray();
}

void TQuorvaneMainForm::RestoreFromTray() {
    show();
    // Clears the minimised bit alone, so a state such as maximised survives. The raise below
    // brings the window to the top, and activateWindow asks for the keyboard.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void TQuorvaneMainForm::HideToTray() {
    // Without a tray (a bare X server, a panel not started yet) a hidden
    // window would be lost: the rule minimises it instead.
    MoveWindow(Man.TrayPresence().PutAway());
}

void TQuorvaneMainForm::SetRefreshCommandEnabled(bool enabled) {
    MIRefreshUserList->setEnabled(enabled);
}

void TQuorvaneMainForm::MinimizeApplication() {
    HideToTray();
}

bool TQuorvaneMainForm::OptionsDialogVisible() const {
    return Options && Options->isVisible();
}

void TQuorvaneMainForm::ShowSoundIcons(bool playing, bool recording) {
    SoundPlaying = playing;
    MicRecording = recording;
    Snd->setPixmap(
        TQVArtwork::Glyph(playing ? TQVArtwork::TGlyph::Sound : TQVArtwork::TGlyph::SoundOff)
            .pixmap(18, 18));
    Mic->setPixmap(
        TQVArtwork::Glyph(recording ? TQVArtwork::TGlyph::Mic : TQVArtwork::TGlyph::MicOff)
            .pixmap(18, 18));
}

void TQuorvaneMainForm::DrawLevelMeters(const TMeterPicture& input, const TMeterPicture& output) {
    // The input picture goes to the meter beside the sound slider and the output picture to the
    // one beside the microphone slider, so input does not mean the microphone here.
    QVInVoiceI->SetPicture(input);
    QVOutVoiceI->SetPicture(output);
}

void TQuorvaneMainForm::SetCallButtonEnabled(bool enabled) {
    ATalk->setEnabled(enabled);
}

// --- commands ------------------------------------------------------------------

void TQuorvaneMainForm::ShowAbout() {
    // exec() runs an event loop of its own, so this method can be entered again while the box is
    // open. The open box then comes to the front and no second one is made.
    if (AboutBox) {
        AboutBox->raise();
        AboutBox->activateWindow();
        return;
    }
    auto* about = new TQVAboutBox(windowTitle(), QtText(Man.VersionText()), this);
    // The box deletes itself when it closes, so the pointer must not be used after exec().
    about->setAttribute(Qt::WA_DeleteOnClose);
    // Stored before exec(), which does not return until the box is closed; the test above needs it
    // in the meantime.
    AboutBox = about;
    about->exec();
}

void TQuorvaneMainForm::ShowOptions() {
    if (AboutBoxOpen() || !Options)
        return;
    Options->exec();
}

void TQuorvaneMainForm::ToggleAbsent() {
    // The click has flipped the tick before this runs, so a refusal flips it back. After a success
    // the tick is taken from the manager's state and not from the click.
    if (!Man.ToggleAbsent()) {
        // Refused while a call, radio or conference runs: the tick stays.
        AImIsAbsent->setChecked(!AImIsAbsent->isChecked());
        return;
    }
    AImIsAbsent->setChecked(Man.State() == ManagerState::Absent);
}

void TQuorvaneMainForm::ToggleAlwaysOnTop() {
    const bool onTop = MIAlwaysOnTop->isChecked();
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (QWindow* native = windowHandle()) {
        // Tell the window system on the window as it is: setWindowFlags()
        // would destroy and re-create it, which costs its place and its
        // stacking, and hides it for a moment.
        overrideWindowFlags(flags);
        // overrideWindowFlags() records the flags in the widget without touching the native
        // window; this call passes them to the window system.
        native->setFlags(flags);
    } else {
        // No native window exists yet, so there is no place or stacking to lose.
        setWindowFlags(flags);
    }
    // The tray icon comes back with the picture of the current state.
    SetTrayIcon(TrayAction::Add, TMainFormModel::TrayIconForState(Man.State()), std::nullopt);
}

void TQuorvaneMainForm::ToggleRunOnStartUp() {
    // Uses the path given to the manager at start, or the default if there is none, so that the
    // tick and the entry speak of the same file.
    const TAutostartEntry entry(Man.StartupLinkPath().empty() ? TAutostartEntry::DefaultPath()
                                                              : Man.StartupLinkPath());
    if (!ARunOnStartUp->isChecked()) {
        entry.Remove();
        return;
    }
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::vector<std::string> arguments;
    // The first of these is the program's own name, as in argv, and StartOptions receives the list
    // with it.
    for (const QString& a : QCoreApplication::arguments())
        arguments.push_back(a.toLocal8Bit().toStdString());
    const std::string cwd = QDir::currentPath().toLocal8Bit().toStdString();
    // If the entry could not be written, the tick is taken back, so it does not promise a start
    // that will not happen.
    if (!entry.Create(program, Man.VersionText(), TAutostartEntry::StartOptions(arguments, cwd)))
        ARunOnStartUp->setChecked(false);
}

void TQuorvaneMainForm::ToggleDisableSounds() {
    Man.SetSoundsDisabled(MIDisableSoundMessages->isChecked());
}

void TQuorvaneMainForm::OpenHelp() {
    // The page depends on the language name the manager holds. If that page does not exist, the
    // command opens nothing.
    const std::string page = AppPaths::Resolve(TMainFormModel::HelpPageFor(Man.LanguageName()));
    if (QFileInfo::exists(QString::fromStdString(page)))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
}

void TQuorvaneMainForm::OpenMixer() {
    const auto command = TMixerCommand::Choose(&TMixerCommand::InPath);
    if (command.empty()) {
        // Nothing to start: say what would help rather than stay silent.
        ShowMessageBox(TMainFormModel::BaseCaption, KeptText("Message_NoMixer"),
                       TMessageBox::NoIcon);
        return;
    }
    QStringList arguments;
    // Element 0 is the program and the rest are its arguments: a command of a, b and c starts a
    // with b and c.
    for (size_t i = 1; i < command.size(); ++i)
        arguments << QString::fromStdString(command[i]);
    // Detached, so the mixer stays open when this program ends.
    QProcess::startDetached(QString::fromStdString(command[0]), arguments);
}

void TQuorvaneMainForm::ToggleMultiLine() {
    const bool multi = MIMultiLineMessage->isChecked();
    if (multi) {
        if (height() < 200)
            resize(width(), 200);
        QVSMSMemo->setPlainText(QVSMSEdit->text());
    } else {
        QVSMSEdit->setText(QVSMSMemo->toPlainText().left(MaxEntryLength));
    }
    QVSMSEdit->setVisible(!multi);
    QVSMSMemo->setVisible(multi);
    UpdateMinimumSize();
    QueueMinimumSize(); // the entry panel's new height, once it has it
    if (QVSMSEditP->isVisible())
        (multi ? static_cast<QWidget*>(QVSMSMemo) : QVSMSEdit)->setFocus();
    if (OnMultiLine)
        OnMultiLine(multi);
}

void TQuorvaneMainForm::UpdateMinimumSize() {
    // The designed size, or more where a larger font or a longer language
    // needs it: the whole menu bar, and the control panel whole above the
    // status bar or the entry panel. A window smaller than that would hide
    // the check boxes behind the sliders and the status line.
    const QSize menu = menuBar()->sizeHint();
    const int status = statusBar()->isHidden() ? 0 : statusBar()->sizeHint().height();
    const int height = menu.height() + centralWidget()->minimumSizeHint().height() + status;
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const TWindowFit fit = FitToWorkArea(
        area.width(), area.height(), TMainFormModel::MinTrackWidth,
        TMainFormModel::MinTrackHeight(MIMultiLineMessage->isChecked()), menu.width(), height);
    setMinimumSize(fit.Width, fit.Height);
}

void TQuorvaneMainForm::QueueMinimumSize() {
    // Once the layouts have taken the change in.
    QMetaObject::invokeMethod(
        this, [this] { UpdateMinimumSize(); }, Qt::QueuedConnection);
}

void TQuorvaneMainForm::SetOpacityPosition(bool enabled, int position) {
    // Qt expects 0.0 to 1.0. Dividing by 255.0 keeps the fraction: an alpha of 128 gives about
    // 0.5, where an integer division would give 0 and an invisible window.
    setWindowOpacity(enabled ? TOptionsModel::TranslucencyAlpha(position) / 255.0 : 1.0);
}

// --- window behaviour ----------------------------------------------------------

void TQuorvaneMainForm::closeEvent(QCloseEvent* event) {
    // While HideOnClose is set, closing puts the window away instead. Without ignore() Qt would go
    // on and close it. A real exit by closing the window needs the flag cleared first.
    if (HideOnClose) {
        event->ignore();
        HideToTray();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TQuorvaneMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The two pictures are drawn once; a new theme draws them again in its ink.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        ShowSoundIcons(SoundPlaying, MicRecording);
    if (event->type() == QEvent::FontChange) // once the menu bar has the new font too
        QueueMinimumSize();
    // Minimised, the program lives in the tray only.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isMinimized())
                    MoveWindow(Man.TrayPresence().Minimized());
            },
            Qt::QueuedConnection);
}

void TQuorvaneMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Moves made by the program arrive here too, so a move made inside SnapMovedWindow leads back
    // to this method; Snapping is handed along with each call.
    SnapMovedWindow(*this, Snapping);
}
