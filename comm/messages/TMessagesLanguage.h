#pragma once
// The texts of messages and chat in the chosen language: the chat command
// help and errors and the receipt text (section "QuorvaneMainForm"), and the
// message window's captions (section "MessageForm"). A key the language does
// not have keeps the built-in text.

#include "comm/messages/TChatCommands.h"
#include "comm/messages/TQVMessageFormModel.h"

#include <map>
#include <string>

using TLanguageTexts = std::map<std::string, std::string>;

TChatTexts ChatTextsFrom(const TLanguageTexts& mainForm);
TMessageTexts MessageTextsFrom(const TLanguageTexts& messageForm);
// The main window's "receive message" text of the receipt lines.
std::string ReceiveMessageTextFrom(const TLanguageTexts& mainForm);
