/*
 * Checks how the terminal front end prints manager events and acts on typed lines. The fixture
 * joins a front end to a real manager and lets it print into a memory stream, which Printed reads
 * back. Network events enter through RunHandler, with Hello playing a peer that announces itself,
 * and typed lines enter through HandleLine. The escaping of control characters is also checked by
 * itself, with a table of cases.
 */
#include "comm/manager/TQVMan.h"
#include "net/TDiscoveryPacket.h"
#include "term/TTermText.h"
#include "term/TTerminalFrontEnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

TEST(TermText, ControlCharactersBecomeVisible) {
    struct Case {
        // Input is Windows-1251, output UTF-8. A control character becomes a caret and its code
        // with bit 0x40 flipped: 0x1b gives 0x5b, "[", and 0x7f gives 0x3f, "?". The case with a
        // NUL passes its length, as a plain literal would end there.
        std::string in, out;
    } cases[] = {
        {"plain nick", "plain nick"},
        {"\x1b[2Jgone", "^[[2Jgone"},
        {std::string("a\0b", 3), "a^@b"},
        {"tab\there\r\n", "tab^Ihere^M^J"},
        {"del\x7f", "del^?"},
        {"\xcf\xf0\xe8\xe2\xe5\xf2", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"}, // cp1251
        {"\x9b", "\xe2\x80\xba"}, // no C1 control (CSI) reaches the terminal
    };
    for (const auto& c : cases)
        EXPECT_EQ(TermText::Visible(c.in), c.out) << c.in;
}

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Out = open_memstream(&Buffer, &Size);
        Front = std::make_unique<TTerminalFrontEnd>(Man, Out);
        Front->Attach();
        Man.Net().Nick = "me";
        Man.Net().ComputerName = "box";
    }
    // The front end goes first, while its stream is still open. The buffer is freed last, because
    // the stream owns and may move it until fclose.
    void TearDown() override {
        Front.reset();
        std::fclose(Out);
        std::free(Buffer);
    }
    // Buffer and Size are valid only after a flush or close, hence the fflush. The result holds
    // all output since SetUp, not just what is new.
    std::string Printed() {
        std::fflush(Out);
        std::string s(Buffer, Size);
        return s;
    }
    void Hello(const std::string& from, const std::string& nick) {
        TDiscoveryPacket p;
        p.IsReply = true;
        p.Nick = nick;
        p.State = ManagerState::Idle;
        Block.SetReceived(from, p.Encode());
        Man.RunHandler(TCommandWord::ThereIs, Block);
    }
    TQVMan Man;
    CommandBlock Block;
    char* Buffer = nullptr;
    size_t Size = 0;
    std::FILE* Out = nullptr;
    std::unique_ptr<TTerminalFrontEnd> Front;
};

TEST_F(FrontEnd, EventsArePrintedOneLineEachWithNetworkTextMadeSafe) {
    Hello("10.0.0.2", "evil\x1b]0;title\x07");
    Block.SetReceived("10.0.0.2", "IamAbsent x");
    Man.RunHandler(TCommandWord::IamAbsent, Block);
    // Printed raw, the line feed in this nick would start a line that looks like a real ROW+
    // event; it has to stay inside its row as ^J.
    Block.SetReceived("10.0.0.2", "Rename bob\nROW+ fake");
    Man.RunHandler(TCommandWord::Rename, Block);
    Front->HandleLine(":users");
    EXPECT_EQ(Printed(), "ROW+ 10.0.0.2 icon=0 checked=0 evil^[]0;title^G\n"
                         "ROW~ 10.0.0.2 icon=2 checked=0 evil^[]0;title^G\n"
                         "ROW~ 10.0.0.2 icon=2 checked=0 bob^JROW+ fake\n"
                         "USER 10.0.0.2 icon=2 checked=0 state=255 bob^JROW+ fake\n"
                         "USERS 1 known=1\n");
}

TEST_F(FrontEnd, CommandsAndTypedText) {
    std::vector<std::string> typed, nicks;
    int exits = 0;
    Front->OnTypedText = [&](const std::string& t) { typed.push_back(t); };
    Front->OnNickChosen = [&](const std::string& n) { nicks.push_back(n); };
    Front->OnExit = [&] { ++exits; };
    // Each Cyrillic letter takes two bytes here and one in the core: d0 9c becomes cc.
    Front->HandleLine("hello \xd0\x9c\xd0\xb8\xd1\x80"); // UTF-8 in, Windows-1251 out
    Front->HandleLine("/msg \"bob\" hi");
    Front->HandleLine("");
    Front->HandleLine(":nick Big Al");
    Front->HandleLine(":nick");
    Front->HandleLine(":absent");
    Front->HandleLine(":exit");
    // Only lines with a leading colon are commands, so "/msg" is passed on as typed text, while
    // the empty line is dropped.
    EXPECT_EQ(typed, (std::vector<std::string>{"hello \xcc\xe8\xf0", "/msg \"bob\" hi"}));
    // A bare ":nick" prints its usage and must not reach OnNickChosen.
    EXPECT_EQ(nicks, (std::vector<std::string>{"Big Al"}));
    EXPECT_EQ(Man.Net().Nick, "Big Al");
    EXPECT_EQ(Man.State(), ManagerState::Absent);
    EXPECT_EQ(exits, 1);
    Front->HandleLine(":nick " + std::string(1500, 'n'));
    // An overlong nick is cut, not refused: of 1500 characters 992 are kept.
    EXPECT_EQ(Man.Net().Nick.size(), 992u);
    std::string out = Printed();
    EXPECT_NE(out.find("CAPTION Quorvane Free [Big Al]\n"), std::string::npos);
    EXPECT_NE(out.find("INFO usage: :nick NAME\n"), std::string::npos);
    EXPECT_NE(out.find("TRAY modify icon=2 tip=Quorvane Free [Big Al]\n"), std::string::npos);
}

TEST_F(FrontEnd, RefusedAbsenceAndUnknownCommandsSaySo) {
    Man.SetState(ManagerState::Talking);
    Front->HandleLine(":absent");
    // The unknown command is echoed, so its escape character must be made visible too.
    Front->HandleLine(":\x1b[1mx");
    EXPECT_EQ(Printed(), "INFO absence can be switched only while idle or absent\n"
                         "INFO unknown command :^[[1mx (try :help)\n");
}

} // namespace
