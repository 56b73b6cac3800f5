#include "ui/TQVMessageForm.h"
#include "ui/TReadableLabel.h"

#include "comm/messages/UrlsInText.h"
#include "comm/present/SnapToWorkArea.h"
#include "ui/QVText.h"
#include "ui/QVWindowSnap.h"
#include "ui/TQVRichTextBrowser.h"
#include "ui/TX11Identity.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The picture at the left of the message view: an envelope drawn in code.
class TMessageImage : public QWidget {
public:
    // The fixed width keeps this column from growing, so the browser beside it takes the spare
    // room.
    explicit TMessageImage(QWidget* parent) : QWidget(parent) { setFixedWidth(97); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(18, 8, 60, 40);
        p.setPen(QPen(QColor(40, 80, 150), 2));
        p.setBrush(QColor(235, 242, 255));
        p.drawRoundedRect(r, 4, 4);
        // The two flap lines start 2 pixels inside the top corners and meet 4 pixels below the
        // centre, at (48, 32).
        p.drawLine(r.topLeft() + QPointF(2, 2), r.center() + QPointF(0, 4));
        p.drawLine(r.topRight() + QPointF(-2, 2), r.center() + QPointF(0, 4));
    }
};

} // namespace

TQVMessageForm::TQVMessageForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("QVMessageForm");
    setWindowTitle("No messages");
    setMinimumSize(DesignedWidth, DesignedHeight);
    resize(DesignedWidth, DesignedHeight);
    OpenLink = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QVMessageP = BuildMessagePanel();
    QVChatP = BuildChatPanel();
    QVChatP->hide();
    layout->addWidget(QVMessageP, 1);
    layout->addWidget(QVChatP, 1);
    layout->addWidget(BuildButtons());
    EditEntry = TQtLineEntry(QVSMSEdit);
    MemoEntry = TQtMemoEntry(QVSMSMemo);
    TX11Identity::Apply(this, "TQVMessageForm");
}

// The window does not own the model, which may live on, so the links between them are cut here.
// The browsers can still be used at this point, because QWidget deletes its children only after
// this body has run.
TQVMessageForm::~TQVMessageForm() {
    QVMessageRxRE->SetView(nullptr);
    QVChatRxRE->SetView(nullptr);
    if (Model)
        Model->Attach(nullptr, nullptr);
}

QWidget* TQVMessageForm::BuildMessagePanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("QVMessageP");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    MessageTime = new QLabel("Message receive time: -", panel);
    MessageTime->setObjectName("MessageTime");
    MessageTime->setContentsMargins(6, 4, 6, 4);
    column->addWidget(MessageTime);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* image = new TMessageImage(panel);
    image->setObjectName("MessageImage");
    auto* left = new QVBoxLayout(image);
    // The picture ends at 8 + 40 = 48 pixels, so a top margin of 56 keeps the arrows 8 pixels
    // clear of it.
    left->setContentsMargins(4, 56, 4, 4);
    auto* arrows = new QHBoxLayout;
    PrevMessageSB = new QToolButton(image);
    PrevMessageSB->setObjectName("PrevMessageSB");
    PrevMessageSB->setArrowType(Qt::LeftArrow);
    PrevMessageSB->setAutoRaise(true);
    PrevMessageSB->setEnabled(false);
    NextMessageSB = new QToolButton(image);
    NextMessageSB->setObjectName("NextMessageSB");
    NextMessageSB->setArrowType(Qt::RightArrow);
    NextMessageSB->setAutoRaise(true);
    NextMessageSB->setEnabled(false);
    arrows->addWidget(PrevMessageSB);
    arrows->addWidget(NextMessageSB);
    left->addLayout(arrows);
    MessagesInfo = new QLabel("Messages:", image);
    MessagesInfo->setObjectName("MessagesInfo");
    MessagesInfo->setAlignment(Qt::AlignHCenter);
    left->addWidget(MessagesInfo);
    MessagesCountInfo = new TReadableLabel("0\\0", QColor(0, 0, 255), image);
    MessagesCountInfo->setObjectName("MessagesCountInfo");
    MessagesCountInfo->setAlignment(Qt::AlignHCenter);
    QFont bold = MessagesCountInfo->font();
    bold.setBold(true);
    MessagesCountInfo->setFont(bold);
    left->addWidget(MessagesCountInfo);
    left->addStretch(1);
    row->addWidget(image);

    QVMessageRxRE = new TQVRichTextBrowser(panel);
    QVMessageRxRE->setObjectName("QVMessageRxRE");
    QVMessageRxRE->setFrameShape(QFrame::NoFrame);
    // The message view sits on the panel's colour, whatever the palette.
    QVMessageRxRE->viewport()->setBackgroundRole(QPalette::Button);
    row->addWidget(QVMessageRxRE, 1);
    row->addSpacing(12); // MessageNullPanel
    column->addLayout(row, 1);

    // The handler looks at Model on each click, so the model can be set, changed or removed after
    // the buttons are built. Without a model the click does nothing.
    connect(PrevMessageSB, &QToolButton::clicked, this, [this] {
        if (Model)
            Model->PrevMessageClick();
    });
    connect(NextMessageSB, &QToolButton::clicked, this, [this] {
        if (Model)
            Model->NextMessageClick();
    });
    connect(QVMessageRxRE, &TQVRichTextBrowser::LinkClicked, this, &TQVMessageForm::QVRxREURLClick);
    return panel;
}

QWidget* TQVMessageForm::BuildChatPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("QVChatP");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Vertical, panel);
    Splitter1->setObjectName("Splitter1");
    // Otherwise dragging the handle could shrink the transcript or the entry to nothing.
    Splitter1->setChildrenCollapsible(false);
    QVChatRxRE = new TQVRichTextBrowser(Splitter1);
    QVChatRxRE->setObjectName("QVChatRxRE");
    // Replaces the browser's built-in context menu with a signal, which opens QVChatPM below.
    QVChatRxRE->setContextMenuPolicy(Qt::CustomContextMenu);

    QVSMSEditPanel = new QWidget(Splitter1);
    QVSMSEditPanel->setObjectName("QVSMSEditPanel");
    auto* entryLayout = new QVBoxLayout(QVSMSEditPanel);
    entryLayout->setContentsMargins(4, 2, 4, 2);
    QVSMSEdit = new QLineEdit(QVSMSEditPanel);
    QVSMSEdit->setObjectName("QVSMSEdit");
    QVSMSEdit->setMaxLength(2000);
    QVSMSMemo = new QPlainTextEdit(QVSMSEditPanel);
    QVSMSMemo->setObjectName("QVSMSMemo");
    QVSMSMemo->hide();
    entryLayout->addWidget(QVSMSEdit);
    entryLayout->addWidget(QVSMSMemo);
    QVSMSEditPanel->hide();
    // Extra height goes to the transcript at index 0, while the entry panel at index 1 keeps its
    // own.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // Must follow the creation of both panes: handle(1) exists only once the splitter has a second
    // child.
    ShowSplitterHandle(false);
    column->addWidget(Splitter1, 1);

    // The menu's actions connect to QVChatRxRE, so the browser has to exist by now.
    BuildChatMenu();
    // For a scroll area Qt reports this position in viewport coordinates, so the viewport does the
    // mapping and not the browser itself.
    connect(QVChatRxRE, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { QVChatPM->popup(QVChatRxRE->viewport()->mapToGlobal(at)); });
    connect(QVChatRxRE, &TQVRichTextBrowser::LinkClicked, this, &TQVMessageForm::QVRxREURLClick);
    return panel;
}

void TQVMessageForm::BuildChatMenu() {
    QVChatPM = new QMenu(this);
    QVChatPM->setObjectName("QVChatPM");
    auto add = [this](const char* name, const QString& text, const QKeySequence& keys) {
        QAction* a = QVChatPM->addAction(text);
        a->setObjectName(name);
        a->setShortcut(keys);
        // The keys work only while a widget that holds the action has the focus, so Ctrl+A or
        // Ctrl+X typed in the entry still acts on the entry's text.
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    QAction* all = add("MIPMSelectAll", "Select All", QKeySequence("Ctrl+A"));
    QVChatPM->addSeparator();
    QAction* cut = add("MIPMCut", "Cut", QKeySequence("Ctrl+X"));
    QAction* copy = add("MIPMCopy", "Copy", QKeySequence("Ctrl+C"));
    QAction* del = add("MIPMDelete", "Delete", QKeySequence("Ctrl+D"));
    QVChatPM->addSeparator();
    QAction* clear = add("MIPMClear", "Clear", QKeySequence());
    connect(all, &QAction::triggered, QVChatRxRE, &QTextEdit::selectAll);
    connect(copy, &QAction::triggered, QVChatRxRE, &QTextEdit::copy);
    // The transcript is read-only to typing, but the user may still take
    // lines out of it: Cut copies and removes, Delete only removes.
    connect(cut, &QAction::triggered, this, [this] {
        QVChatRxRE->copy();
        RemoveSelectedChatText();
    });
    connect(del, &QAction::triggered, this, &TQVMessageForm::RemoveSelectedChatText);
    connect(clear, &QAction::triggered, this, [this] {
        if (Model)
            Model->ChatView.Clear();
    });
    // An action in the menu alone would not answer its keys in the transcript, so the browser gets
    // them too. Clear has no keys and is left out.
    for (QAction* a : {all, cut, copy, del})
        QVChatRxRE->addAction(a);
}

// Edits through a text cursor, which changes the document directly and so works although typing is
// blocked. Cut and Delete both end here, and an empty selection changes nothing.
void TQVMessageForm::RemoveSelectedChatText() {
    QTextCursor c = QVChatRxRE->textCursor();
    if (c.hasSelection())
        c.removeSelectedText();
}

QWidget* TQVMessageForm::BuildButtons() {
    auto* panel = new QWidget(this);
    panel->setObjectName("MessageButtonsPanel");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 6);
    QVChatMessB = new QPushButton("Chat", panel);
    QVChatMessB->setObjectName("QVChatMessB");
    QVChatMessB->setAutoDefault(false);
    MessageButtonAnswer = new QPushButton("Answer", panel);
    MessageButtonAnswer->setObjectName("MessageButtonAnswer");
    MessageButtonAnswer->setEnabled(false);
    MessageButtonAnswer->setAutoDefault(false);
    MessageButtonDelete = new QPushButton("Delete", panel);
    MessageButtonDelete->setObjectName("MessageButtonDelete");
    MessageButtonDelete->setEnabled(false);
    MessageButtonDelete->setAutoDefault(false);
    MessageButtonOK = new QPushButton("OK", panel);
    MessageButtonOK->setObjectName("MessageButtonOK");
    // The window is a plain QWidget and not a QDialog, so nothing presses a default button on
    // Enter by itself. keyPressEvent reads this flag and does it.
    MessageButtonOK->setDefault(true);
    row->addWidget(QVChatMessB);
    row->addStretch(1);
    row->addWidget(MessageButtonAnswer);
    row->addWidget(MessageButtonDelete);
    row->addWidget(MessageButtonOK);

    connect(QVChatMessB, &QPushButton::clicked, this, [this] {
        if (Model)
            Model->ChatMessClick();
    });
    connect(MessageButtonAnswer, &QPushButton::clicked, this, [this] {
        if (Model)
            Model->AnswerClick();
    });
    connect(MessageButtonDelete, &QPushButton::clicked, this, [this] {
        if (Model)
            Model->DeleteClick();
    });
    // OK only hides the window. The model and the texts stay, and BringUp can show them again.
    connect(MessageButtonOK, &QPushButton::clicked, this, &QWidget::hide);
    return panel;
}

void TQVMessageForm::SetModel(TQVMessageFormModel* model) {
    Model = model;
    QVMessageRxRE->SetView(model ? &model->MessageView : nullptr);
    QVChatRxRE->SetView(model ? &model->ChatView : nullptr);
    StateChanged();
}

void TQVMessageForm::SetButtonTexts(const QString& answer, const QString& del, const QString& ok,
                                    const QString& messages) {
    MessageButtonAnswer->setText(answer);
    MessageButtonDelete->setText(del);
    MessageButtonOK->setText(ok);
    MessagesInfo->setText(messages + ":");
    UpdateMinimumSize();
}

void TQVMessageForm::UpdateMinimumSize() {
    // 350 x 220 as designed, or what the buttons and views need in a larger
    // font or a longer language, within the work area.
    const QSize needed = layout()->minimumSize();
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const TWindowFit fit = FitToWorkArea(area.width(), area.height(), DesignedWidth, DesignedHeight,
                                         needed.width(), needed.height());
    setMinimumSize(fit.Width, fit.Height);
}

void TQVMessageForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Once the buttons and views have the new font too.
    if (event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(
            this, [this] { UpdateMinimumSize(); }, Qt::QueuedConnection);
}

void TQVMessageForm::StateChanged() {
    if (!Model)
        return;
    const TQVMessageFormModel& m = *Model;
    setWindowTitle(QtText(m.Caption));
    MessageTime->setText(QtText(m.TimeLabel));
    MessagesCountInfo->setText(QtText(m.Counter));
    PrevMessageSB->setEnabled(m.PrevEnabled);
    NextMessageSB->setEnabled(m.NextEnabled);
    MessageButtonDelete->setEnabled(m.DeleteEnabled);
    MessageButtonAnswer->setEnabled(m.AnswerEnabled);
    MessageButtonDelete->setVisible(m.DeleteAnswerVisible);
    MessageButtonAnswer->setVisible(m.DeleteAnswerVisible);
    MessageButtonOK->setDefault(m.OkIsDefault);
    QVChatMessB->setText(QtText(m.ChatButtonCaption));
    QVChatP->setVisible(m.ChatPanelVisible);
    QVMessageP->setVisible(!m.ChatPanelVisible);
    QVSMSEditPanel->setVisible(m.EntryPanelVisible);
}

// show() alone would leave a minimised window minimised, hence showNormal() first. raise() then
// lifts it above other windows and activateWindow() asks for the focus.
void TQVMessageForm::BringUp() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TQVMessageForm::FocusOkButton() {
    MessageButtonOK->setFocus(Qt::OtherFocusReason);
}

void TQVMessageForm::ScrollChatToEnd() {
    QVChatRxRE->ScrollToEnd();
}

void TQVMessageForm::QVRxREURLClick(const QString& url) {
    if (IsOpenableLink(url.toStdString()) && OpenLink)
        OpenLink(url);
}

// Qt calls this after the window has moved, so snapping starts from the new position.
void TQVMessageForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    SnapMovedWindow(*this, Snapping);
}

void TQVMessageForm::SetMultiLine(bool multiLine) {
    // Taken before the swap. The new entry gets the focus only if the window and the entry panel
    // are on screen, so switching in the background takes no focus.
    const bool focus = isVisible() && QVSMSEditPanel->isVisible();
    if (!multiLine) {
        // The line holds at most 2000 characters, so a memo of 2500 loses its last 500. They do
        // not come back, because the switch to the memo fills it from the line.
        QVSMSEdit->setText(QVSMSMemo->toPlainText().left(QVSMSEdit->maxLength()));
        // The height is remembered only while the memo is showing, so that the next switch can
        // give the user's size back.
        if (QVSMSMemo->isVisible())
            MemoHeight = QVSMSMemo->height();
        QVSMSMemo->hide();
        QVSMSEdit->show();
        if (focus)
            QVSMSEdit->setFocus(Qt::OtherFocusReason);
    } else {
        QVSMSMemo->setPlainText(QVSMSEdit->text());
        QVSMSEdit->hide();
        QVSMSMemo->show();
        const QList<int> sizes = Splitter1->sizes();
        // With panes of 300 and 30 and a MemoHeight of 80, the total of 330 is split into 250 and
        // 80. If the total is not above MemoHeight, the sizes stay as they are.
        const int total = sizes.value(0) + sizes.value(1);
        if (total > MemoHeight)
            Splitter1->setSizes({total - MemoHeight, MemoHeight});
        if (focus)
            QVSMSMemo->setFocus(Qt::OtherFocusReason);
    }
    ShowSplitterHandle(multiLine);
}

void TQVMessageForm::ShowSplitterHandle(bool show) {
    // The splitter only resizes the memo; with the single-line entry the
    // panel keeps its height and no handle is drawn.
    if (DefaultHandleWidth < 0)
        DefaultHandleWidth = Splitter1->handleWidth();
    // A negative DefaultHandleWidth means not read yet. It is read before the first change here;
    // otherwise the 0 would be stored as the default and the handle would never return.
    Splitter1->setHandleWidth(show ? DefaultHandleWidth : 0);
    // Handle 1 lies between the two panes. Qt keeps handle 0 hidden.
    Splitter1->handle(1)->setEnabled(show);
}

// Gets the keys that the focused child did not use. When OK is hidden or not the default, Enter
// goes to the base class like other keys.
void TQVMessageForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && MessageButtonOK->isDefault() && MessageButtonOK->isVisible()) {
        MessageButtonOK->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
