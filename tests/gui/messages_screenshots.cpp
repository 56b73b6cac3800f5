// Draws the message window in its two views with sample lines and saves
// them as PNG files:   qv_messages_screenshots APPDIR OUTDIR [LANGUAGE SUFFIX]
// APPDIR holds the Smiles and Languages folders (a build's bin folder);
// LANGUAGE is a language file name such as QV_ru.lng, SUFFIX goes at the end
// of the picture names.

#include "MessageFakes.h"
#include "QVDarkPalette.h"
#include "comm/core/TManMessagesHost.h"
#include "comm/messages/TMessagesLanguage.h"
#include "comm/messages/TQVMessages.h"
#include "settings/TQVLanguage.h"
#include "settings/TQVSettingsRepository.h"
#include "ui/QVText.h"
#include "ui/TQVMessageForm.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

namespace {

// The repeated passes let events run that were posted while earlier ones were handled. The widget
// is painted into the pixmap directly, not read from the screen.
void Save(QWidget& widget, const QString& path) {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    widget.grab().save(path);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ApplyDarkPaletteIfAsked();
    const std::string appDir = argc > 1 ? argv[1] : ".";
    const QString out = argc > 2 ? argv[2] : ".";
    // Left empty, no language file is read and the texts stay as the objects were built.
    const std::string language = argc > 3 ? argv[3] : "";
    const QString suffix = argc > 4 ? argv[4] : "";
    // Picks the sample lines only. Any other language file gives its own labels around the English
    // samples.
    const bool russian = language == "QV_ru.lng";
    QDir().mkpath(out);

    msgtest::FakeHost host;
    host.Nick = "olga";
    host.Users = {{"192.168.1.20", "alice"}, {"192.168.1.31", "Bob Smith"}};
    msgtest::FakeMainWindow main;
    main.MemoEntry.Shown = false;
    TQVMessageForm form;
    uint8_t viewMode = MessageViewMode;
    // The host is passed twice because it fills two of the roles this object asks for. No manager
    // and no network are involved: the lines are given to the handlers by hand.
    TQVMessages m(host, host, main, form, viewMode);
    TQVSettingsRepository repo;
    repo.LoadSmiles(appDir);
    // The table and the picture loader are both in place before the first line is added, because
    // the samples contain emoticons.
    m.Form.Builder().SetSmiles(SmilesOf(repo));
    m.Form.Builder().SetLoader(SmilesFolderLoader(appDir + "/Smiles"));
    form.SetModel(&m.Form);
    if (!language.empty()) {
        const std::string path = appDir + "/Languages/" + language;
        // Inside this block the name hides the fake main window declared above. Here it is the
        // language section, which also supplies the receipt text further down.
        const auto main = TQVLanguage::LoadSection(path, QVLanguageSection::QuorvaneMainForm);
        const auto texts = TQVLanguage::LoadSection(path, QVLanguageSection::MessageForm);
        m.Commands.SetTexts(ChatTextsFrom(main));
        m.Form.SetTexts(MessageTextsFrom(texts));
        auto text = [&texts](const char* key) { return QtText(texts.at(key)); };
        form.SetButtonTexts(text("ButtonAnswer"), text("ButtonDelete"), text("ButtonOK"),
                            text("LabelMessages"));
        host.ReceiveText = ReceiveMessageTextFrom(main);
    }
    // Sample lines in the language of the pictures (Windows-1251).
    auto say = [russian](const char* en, const char* ru) {
        // The literals are UTF-8 in the source and are turned into the program's own text, so the
        // handlers get them in the form a received line has.
        return CoreText(QString::fromUtf8(russian ? ru : en));
    };
    form.resize(460, 300);

    auto at = [&](int h, int min, int s) {
        // Sets the fake clock by hand, so the times in the pictures are the same on each run.
        // tm_mon counts from 0, so 11 is December, and tm_year counts from 1900. The clock stands
        // still until the next call: the chat lines below all share 14:04:05.
        host.Clock.tm_hour = h, host.Clock.tm_min = min, host.Clock.tm_sec = s;
        host.Clock.tm_mday = 21, host.Clock.tm_mon = 11, host.Clock.tm_year = 126;
    };
    at(14, 2, 51);
    m.Handlers.OnMessage("192.168.1.31",
                         "Message Bob Smith:" + say("Lunch at one?", "Обед в час?"));
    at(14, 3, 22);
    // This sample puts an emoticon, a link and line breaks into one message, to show how each is
    // drawn.
    m.Handlers.OnMessage("192.168.1.20",
                         "Message alice:" +
                             say("Hi Olga :-)\nThe minutes are at http://intranet/minutes\n"
                                 "See you at the meeting.",
                                 "Привет, Ольга :-)\nПротокол здесь: http://intranet/minutes\n"
                                 "До встречи на совещании."));
    Save(form, out + "/messages-message-view" + suffix + ".png");

    at(14, 4, 5);
    m.Handlers.OnChatMessage("192.168.1.31",
                             "ChatMessage main " + say("Anyone for coffee? ;)", "Кто на кофе? ;)"));
    m.Commands.EchoOwnLine(say("Yes, in five minutes :)", "Да, через пять минут :)"), Colour::Navy);
    // This address is not among the host's users, so the picture also covers a sender without a
    // known name. The text looks like RTF codes (the doubled backslash is a single one in the
    // string) and is meant to appear letter for letter.
    m.Handlers.OnChatMessage("192.168.1.44",
                             "ChatMessage main {\\b literal} braces \\par stay text");
    // The first picture is already saved, so the form can now change to the chat view for the
    // second.
    m.Form.ChatMessClick();
    m.Commands.RunCommand("foo");
    m.Handlers.OnReceiveMessage("192.168.1.20", "ReceiveMessage alice");
    // Put into the entry but not sent, so that the picture shows a command being typed.
    form.QVSMSEdit->setText("/msg \"Bob Smith\" see you there");
    Save(form, out + "/messages-chat-view" + suffix + ".png");
    return 0;
}
