#pragma once
// What a peer does on receiving Message, ChatMessage and ReceiveMessage.

#include "comm/messages/IMessagesHost.h"
#include "comm/messages/TMessageList.h"
#include "comm/messages/TQVMessageFormModel.h"

#include <string>
#include <string_view>

// The parts of a "Message" payload: the name runs from after the first space
// to the first colon, the text from after that colon to the end.
struct TMessageParts {
    std::string Nick;
    std::string Text;
};
TMessageParts ParseMessagePayload(std::string_view payload);

class TMessageHandlers {
public:
    TMessageHandlers(IMessagesHost& host, TMessageList& list, TQVMessageFormModel& form,
                     IMessageWindow* window, IMainWindowPort* mainWindow);

    // `payload` is the whole received text, command word included.
    void OnMessage(const std::string& address, std::string_view payload);
    void OnChatMessage(const std::string& address, std::string_view payload);
    void OnReceiveMessage(const std::string& address, std::string_view payload);

private:
    std::string NameOf(const std::string& address);
    void ReturnFocus(bool mainEntryHadFocus);

    IMessagesHost& Host;
    TMessageList& List;
    TQVMessageFormModel& Form;
    IMessageWindow* Window;
    IMainWindowPort* Main;
};
