// Remote operations by modem: the clock set and a forced start, each dialled and confirmed by the operator
// with F1 on the communication window once the modem dialled, and a session the operator cancels with ESC
// while it waits for that confirmation. The communication window must take these keys from the window
// system while its owner screen stays below it; a click on that greyed screen brings the communication
// window back to the front and cuts nothing.
#include <gmock/gmock.h>

#include "Journey.h"
#include "platform/sql/Sql.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

constexpr const char* kSession = "通信状況";

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace

class ModemJourney : public Journey {
  protected:
    std::string Trace() const { return ReadFile(Folder("trace.txt")); }

    // Waits until the simulator's modem was told to dial for the `n`th time.
    void WaitDialled(std::size_t n) {
        WaitFor(
            "the modem was not dialled", [&] { return Count(Trace(), "M ATD0312345678;") >= n; }, 60000);
    }

    // The operator confirms the connection on the communication window of the screen `owner`: the window
    // stands above it and has the focus, and F1 is pressed again until the modem is told to go on line (the
    // window answers F1 only while "F1:接続確認" is enabled, which follows the modem's OK to the dial).
    void ConfirmConnection(const std::string& owner, std::size_t n) {
        WaitDialled(n);
        const std::string session = WaitWindow(kSession);
        const std::string screen = FindWindow(owner);
        WaitFor("the communication window does not stand above \"" + owner + "\"",
                [&] { return StackedAbove(session, screen); });
        WaitFor("F1 on the communication window did not confirm the connection (no ATO0 sent)", [&] {
            if (Count(Trace(), "M ATO0") >= n) {
                return true;
            }
            Key({"F1"});
            return Count(Trace(), "M ATO0") >= n;
        });
    }
};

TEST_F(ModemJourney, ClockSetForcedStartAndCancelByModem) {
    SeedUser("opr", "pw", 1);
    SetSetting("COMM", "CommMode", "0");
    SetSetting("COMM", "PortNo", "3");
    StartPeer("termsim", {Tool("quilmar-termsim"), "--link", Folder("com/COM3"), "--modem", "--id",
                          "1234567800019846", "--trace", Folder("trace.txt")});
    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("12", "345678", "MODEM", "0001");
    {
        // The line number as the basic page keeps it.
        sql::Connection term;
        term.Open(Program("MDB/T12345678.mdb"));
        term.Execute("UPDATE M_KIHON SET TELNO = '0312345678'");
    }

    Step("set the terminal's clock by modem");
    Key({"F9"});
    WaitWindow("12:時刻設定 (");
    Key({"F8"});
    Answer("時刻設定確認");
    ConfirmConnection("12:時刻設定 (", 1);
    WaitFor(
        "the clock set did not reach the terminal",
        [&] { return Trace().find("R STTM") != std::string::npos; }, 60000);
    WaitGone(kSession, 60000);
    WaitWindow("12:時刻設定 (");
    Key({"Escape"});

    Step("forced start by modem");
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"F4"});
    WaitWindow("08:強制開始解除 (");
    Key({"Down", "Down"});  // the control: from nothing past " " to 強制開始
    Key({"F8"});
    Answer("強制開始解除確認");
    ConfirmConnection("08:強制開始解除 (", 2);
    WaitFor(
        "the forced start did not reach the terminal",
        [&] { return Trace().find("R SETK") != std::string::npos; }, 60000);
    WaitGone(kSession, 60000);

    Step("cancel a forced start while the modem waits for the confirmation");
    WaitWindow("08:強制開始解除 (");
    Key({"F8"});
    Answer("強制開始解除確認");
    WaitDialled(3);
    {
        // The operator clicks the greyed screen beneath the running session: the communication window comes
        // back in front of it with the focus, and the session goes on (the modem is not hung up).
        const std::string session = WaitWindow(kSession);
        const std::string screen = FindWindow("08:強制開始解除 (");
        const std::size_t hangUps = Count(Trace(), "M ATZ");
        Click(screen, 4, 4);
        WaitWindow(kSession, 5000);
        WaitFor("the communication window does not stand above the screen clicked",
                [&] { return StackedAbove(session, screen); });
        if (!Shown("08:強制開始解除 (") || Count(Trace(), "M ATZ") != hangUps) {
            Fail("a click on the screen beneath cut the running session");
        }
    }
    Key({"Escape"});
    Answer("エラー");
    WaitGone(kSession);
    WaitWindow("08:強制開始解除 (");
    Key({"Escape"});
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"Escape"});
    ExitProgram();

    const std::string trace = Trace();
    EXPECT_EQ(Count(trace, "M ATO0"), 2u) << "the cancelled session must not go on line\n" << trace;
    EXPECT_EQ(Count(trace, "R SETK"), 1u) << trace;
    const auto log = OperationLog();
    EXPECT_THAT(log, Contains("端末制御|時刻設定|12345678|正常|opr"));
    EXPECT_THAT(log, Contains(HasSubstr("強制開始|12345678|正常|opr")));
    EXPECT_THAT(log, Contains(HasSubstr("|12345678|異常|opr")));
}
