// The terminal's lines for messages and chat, from the manager's handler
// table to the printed text.

#include "comm/manager/TQVMan.h"
#include "term/TTermMessages.h"
#include "term/TTerminalFrontEnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace {

// Feeds received blocks to the manager's handlers and collects what the front end prints in a
// temporary file.
struct TermMessages {
    TermMessages() { Man.Net().Nick = "me"; }
    ~TermMessages() { std::fclose(Out); }
    void Run(TCommandWord word, const std::string& payload) {
        CommandBlock block;
        block.SetReceived("10.0.0.9", payload);
        Man.RunHandler(word, block);
    }
    // After the flush the write position is the length of the file. The text gets that size, is
    // read from the start and is cut to what fread delivered.
    std::string Printed() {
        std::fflush(Out);
        std::string text(size_t(std::ftell(Out)), '\0');
        std::rewind(Out);
        text.resize(std::fread(text.data(), 1, text.size(), Out));
        return text;
    }

    // The order matters: Front takes Man and Out, and Messages takes Man and Front, so each has to
    // be constructed after what it uses.
    std::FILE* Out = std::tmpfile();
    TQVMan Man;
    TTerminalFrontEnd Front{Man, Out};
    TTermMessages Messages{Man, Front};
};

} // namespace

TEST(TermMessages, LinesShowPeerTextWithControlCharactersMadeVisible) {
    TermMessages t;
    t.Run(TCommandWord::ChatMessage, "ChatMessage main \x1b[2Jhi\tthere");
    // The high bytes are "Привет" in Windows-1251 and must come out as UTF-8. The line feed must
    // show as ^J in the MESSAGE line but split the chat text into two lines.
    t.Run(TCommandWord::Message, "Message ann:two\nlines \xcf\xf0\xe8\xe2\xe5\xf2");
    t.Messages.TypedText("/foo");
    t.Messages.Command("send", "to nobody");
    EXPECT_TRUE(t.Messages.Command("check", "10.1.1.1"));
    EXPECT_FALSE(t.Messages.Command("users", ""));

    const std::string out = t.Printed();
    // The clock differs on each run, so only the shape of the time is matched.
    const std::string time = R"(\[\d\d:\d\d:\d\d\])";
    for (const std::string& line :
         {"CHAT navy " + time + R"( <10\.0\.0\.9> \^\[\[2Jhi\^Ithere)",
          std::string(R"(MESSAGE 1\\1 10\.0\.0\.9 ann: two\^Jlines Привет)"),
          "CHAT teal " + time + R"( <ann> two)", std::string("CHAT teal lines Привет"),
          std::string(R"(CHAT red Unknown command: /foo\.)"),
          // Without users a message to the ticked rows is a chat line.
          "CHAT navy " + time + " <me> to nobody",
          std::string("INFO no user with the address 10.1.1.1")})
        EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)" + line + "\n"))) << line << "\n"
                                                                                << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}
