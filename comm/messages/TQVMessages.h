#pragma once
// Text messages and chat in one piece: the message list, the typed-text
// history, the message window's logic, the three command handlers, sending
// and the key handling, wired to the manager and the windows.

#include "comm/messages/TChatCommands.h"
#include "comm/messages/TEntryHistory.h"
#include "comm/messages/TMessageHandlers.h"
#include "comm/messages/TMessageList.h"
#include "comm/messages/TQVMessageFormModel.h"
#include "comm/messages/TQuorvaneShortCut.h"

class TQVMessages {
public:
    TQVMessages(IMessagesHost& host, TShortCutRoles controls, IMainWindowPort& mainWindow,
                IMessageWindow& window, uint8_t& viewMode)
        : Form(MessageList, viewMode), Handlers(host, MessageList, Form, &window, &mainWindow),
          Commands(host, controls.Ticks, MessageList, EntryHistory, Form),
          ShortCut(controls, mainWindow, window, Form, MessageList, EntryHistory, Commands) {
        Form.Attach(&window, &mainWindow);
    }

    TMessageList MessageList;
    TEntryHistory EntryHistory;
    TQVMessageFormModel Form;
    TMessageHandlers Handlers;
    TChatCommands Commands;
    TQuorvaneShortCut ShortCut;
};
