#pragma once
// The message and chat window: shows the core's message window model and
// forwards clicks to it.

#include "comm/messages/IMessageWindows.h"
#include "comm/messages/TQVMessageFormModel.h"
#include "ui/TQtEntry.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class TQVRichTextBrowser;

class TQVMessageForm : public QWidget, public IMessageWindow {
    Q_OBJECT
public:
    explicit TQVMessageForm(QWidget* parent = nullptr);
    ~TQVMessageForm() override;

    void SetModel(TQVMessageFormModel* model);
    // Opens a clicked link; by default the desktop's opener (xdg-open).
    void SetLinkOpener(std::function<void(const QString&)> opener) { OpenLink = std::move(opener); }
    // The button captions of the language file that the model does not hold.
    void SetButtonTexts(const QString& answer, const QString& del, const QString& ok,
                        const QString& messages);

    // IMessageWindow
    IEntry& Edit() override { return EditEntry; }
    IEntry& Memo() override { return MemoEntry; }
    bool IsVisible() const override { return isVisible(); }
    bool IsActive() const override { return isActiveWindow(); }
    void BringUp() override;
    void FocusOkButton() override;
    void StateChanged() override;
    void ScrollChatToEnd() override;

    // The entry mode of the "Multi line messages" item: the single-line entry
    // or the memo, the typed text moving along.
    void SetMultiLine(bool multiLine);

    // The link rule as a click runs it: only web and mail links are opened.
    void QVRxREURLClick(const QString& url);

    // Widgets by their names, for the main window and tests.
    QLineEdit* QVSMSEdit = nullptr;
    QPlainTextEdit* QVSMSMemo = nullptr;
    TQVRichTextBrowser* QVMessageRxRE = nullptr;
    TQVRichTextBrowser* QVChatRxRE = nullptr;
    QLabel* MessageTime = nullptr;
    QLabel* MessagesInfo = nullptr;
    QLabel* MessagesCountInfo = nullptr;
    QToolButton* PrevMessageSB = nullptr;
    QToolButton* NextMessageSB = nullptr;
    QPushButton* QVChatMessB = nullptr;
    QPushButton* MessageButtonAnswer = nullptr;
    QPushButton* MessageButtonDelete = nullptr;
    QPushButton* MessageButtonOK = nullptr;
    QWidget* QVMessageP = nullptr;
    QWidget* QVChatP = nullptr;
    QWidget* QVSMSEditPanel = nullptr;
    QSplitter* Splitter1 = nullptr;
    QMenu* QVChatPM = nullptr;

    static constexpr int DesignedWidth = 350, DesignedHeight = 220;

protected:
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Enter that no entry took presses the default button, as in a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildMessagePanel();
    QWidget* BuildChatPanel();
    QWidget* BuildButtons();
    void BuildChatMenu();
    void RemoveSelectedChatText();
    void ShowSplitterHandle(bool show);
    void UpdateMinimumSize();

    TQVMessageFormModel* Model = nullptr;
    TQtLineEntry EditEntry{nullptr};
    TQtMemoEntry MemoEntry{nullptr};
    std::function<void(const QString&)> OpenLink;
    bool Snapping = false;
    int MemoHeight = 40; // the multi-line entry's height, kept across switches
    int DefaultHandleWidth = -1;
};
