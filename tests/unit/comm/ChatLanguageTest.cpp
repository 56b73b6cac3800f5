/*
 * Loads the shipped Russian file into chat and message texts and compares them with the built-in
 * ones. QV_TEST_APPDIR must name the folder that holds Languages; without it the test stops at
 * once.
 */
#include "comm/messages/TMessagesLanguage.h"
#include "settings/TQVLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(MessagesLanguage, ShippedRussianReplacesTextsAndMissingKeysKeepBuiltIns) {
    const char* appDir = std::getenv("QV_TEST_APPDIR");
    ASSERT_NE(appDir, nullptr);
    const std::string path = std::string(appDir) + "/Languages/QV_ru.lng";
    const TChatTexts chat =
        ChatTextsFrom(TQVLanguage::LoadSection(path, QVLanguageSection::QuorvaneMainForm));
    const TMessageTexts form =
        MessageTextsFrom(TQVLanguage::LoadSection(path, QVLanguageSection::MessageForm));
    EXPECT_NE(chat.AvailableCommands, TChatTexts().AvailableCommands);
    EXPECT_NE(form.NoMessages, TMessageTexts().NoMessages);
    // Plain char may be signed, so 0xC0 would read as -64 without the cast.
    EXPECT_GE(uint8_t(form.NoMessages[0]), 0xC0); // Cyrillic in Windows-1251

    const TChatTexts none = ChatTextsFrom({{"ChatMessage_Msg", "X"}});
    EXPECT_EQ(none.Msg, "X");
    EXPECT_EQ(none.UnknownCommand, "Unknown command: /");
    EXPECT_EQ(ReceiveMessageTextFrom({}), "receive message");
    // An empty section yields the lower-case built-in, while the section defaults carry a capital
    // R.
    EXPECT_EQ(ReceiveMessageTextFrom(TQVLanguage::Defaults(QVLanguageSection::QuorvaneMainForm)),
              "Receive message");
}
