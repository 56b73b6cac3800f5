#pragma once
// The logic of the message and chat window: which message is shown, the
// counter, captions and buttons, the two views, the moves of typed text
// between the windows, and the rich text of every line. The window itself
// only shows this state and forwards clicks.

#include "comm/messages/IMessageWindows.h"
#include "comm/messages/TMessageList.h"
#include "comm/messages/TRichTextBuilder.h"
#include "comm/messages/TRichTextView.h"

#include <cstdint>
#include <string>

namespace qv {

// The window's language texts (section "MessageForm").
struct TMessageTexts {
    std::string ButtonMessages = "Messages";
    std::string ButtonChat = "Chat";
    std::string MessageFrom = "Message from";
    std::string NoMessages = "No messages";
    std::string ReceiveTime = "Message receive time";
};

enum : uint8_t { MessageViewMode = 1, ChatViewMode = 2 };

class TQVMessageFormModel {
public:
    // `viewMode` is the manager's field, which other parts read too.
    TQVMessageFormModel(TMessageList& list, uint8_t& viewMode);

    void Attach(IMessageWindow* window, IMainWindowPort* mainWindow);
    void SetTexts(const TMessageTexts& texts);
    const TMessageTexts& Texts() const { return MessageTexts; }
    TRichTextBuilder& Builder() { return RichText; }

    // Operations the handlers and the key handling use.
    void ShowCurrentMessage();
    void RefreshMessageCaptions();
    void AppendRichText(TRichTextView& view, std::string_view text, uint32_t colour);
    void AppendPlainLine(TRichTextView& view, std::string_view text, uint32_t colour);
    void ScrollChatToEnd();
    void MessageArrived(); // enables Delete and Answer

    // Clicks.
    void PrevMessageClick();
    void NextMessageClick();
    void DeleteClick();
    void ChatMessClick(); // switch between the message and the chat view
    void AnswerClick();
    // The main window's message button (after it toggled): in the message
    // view it opens or closes the main window's entry panel, in the chat
    // view it brings this window up instead.
    void MessageButtonClick();

    uint8_t& ViewMode; // 1 message view, 2 chat view

    // What the window shows.
    std::string Caption;
    std::string TimeLabel;
    std::string Counter = "0\\0";
    std::string ChatButtonCaption;
    bool PrevEnabled = false;
    bool NextEnabled = false;
    bool DeleteEnabled = false;
    bool AnswerEnabled = false;
    bool DeleteAnswerVisible = true;
    bool ChatPanelVisible = false; // QVChatP in place of QVMessageP
    bool OkIsDefault = true;
    bool EntryPanelVisible = false; // QVSMSEditPanel (with the splitter for the memo)

    TRichTextView MessageView; // QVMessageRxRE
    TRichTextView ChatView;    // QVChatRxRE

    static constexpr const char* ChatCaption = "QVChat";
    // The chat transcript keeps about as many lines as the list messages.
    static constexpr size_t ChatLineLimit = TMessageList::DefaultCapacity;
    // The line under the oldest message kept once older ones are gone.
    static std::string DroppedMessagesLine(size_t dropped);

private:
    void ShowEmptyState();
    void ApplyCaption(const TMessageListItem& item);
    void Changed();

    TMessageList& List;
    TMessageTexts MessageTexts;
    TRichTextBuilder RichText;
    IMessageWindow* Window = nullptr;
    IMainWindowPort* Main = nullptr;
};

} // namespace qv
