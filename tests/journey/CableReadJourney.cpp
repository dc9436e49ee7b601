// A terminal registered, selected and read by serial cable from the terminal simulator on COM3.
#include <gmock/gmock.h>

#include <fstream>

#include "Journey.h"
#include "tests/support/TerminalImage.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(Journey, RegisterSelectAndReadByCable) {
    SeedUser("opr", "pw", 1);
    // Cable mode on port 3: the simulator below listens on the link path named COM3 in the run's
    // folder.
    SetSetting("COMM", "CommMode", "1");
    SetSetting("COMM", "PortNo", "3");
    // The simulator serves these records as the terminal's data: a basic record with ID 12345678
    // and a building name, then another record.
    std::ofstream(Folder("image.bin"), std::ios::binary)
        << BasicRecord("12345678", "受信ビル") << OtherRecord();
    StartPeer("termsim", {Tool("quilmar-termsim"), "--link", Folder("com/COM3"), "--records",
                          Folder("image.bin"), "--trace", Folder("trace.txt")});
    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("12", "345678", "JOURNEY");

    Step("read the registration by cable");
    Key({"F3"});
    WaitWindow("07:登録データ読込/書込");
    Key({"F7"});
    Answer("確認");
    // The read is done when the list row's LAST_READDATE holds a full 14-character stamp; the
    // lambda queries twice, first for the row and then for its value. The wait allows 60 seconds.
    WaitFor(
        "the read did not end",
        [&] {
            return !Rows("MDB/KR7720RMT.MDB",
                         "SELECT LAST_READDATE FROM M_TERMINFO WHERE TERM_ID = '12345678'", {"LAST_READDATE"})
                        .empty() &&
                   Rows("MDB/KR7720RMT.MDB",
                        "SELECT LAST_READDATE FROM M_TERMINFO WHERE TERM_ID = '12345678'",
                        {"LAST_READDATE"})[0][0]
                           .size() == 14;
        },
        60000);
    // The communication progress window must close before keys are sent, or they would go to it.
    WaitGone("通信状況");
    WaitWindow("07:登録データ読込/書込");
    Key({"Escape"});
    WaitWindow("01:送信機毎設定メニュー");
    Key({"Escape"});
    ExitProgram();

    // The list row takes the name and tenant the terminal sent.
    const auto list =
        Rows("MDB/KR7720RMT.MDB", "SELECT * FROM M_TERMINFO", {"TERM_ID", "TERM_NAME", "TENANTO_ID"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][1], "受信ビル");
    // The tenant 0007 comes from the simulator's record, since none was given at registration, so
    // it shows the list row took what was read.
    EXPECT_EQ(list[0][2], "0007");
    const auto kihon =
        Rows("MDB/T12345678.mdb", "SELECT * FROM M_KIHON", {"TERM_ID", "BUKKEN_NAME", "TELNO"});
    ASSERT_EQ(kihon.size(), 1u);
    EXPECT_EQ(kihon[0][1], "受信ビル");
    EXPECT_THAT(kihon[0][2], HasSubstr("0312345678"));
    const std::string trace = ReadFile(Folder("trace.txt"));
    // The simulator's own trace must hold both lines, tying the stored data to the exchange on the
    // link.
    EXPECT_THAT(trace, HasSubstr("R XRDT"));
    EXPECT_THAT(trace, HasSubstr("S XRED"));
    const auto log = OperationLog();
    EXPECT_THAT(log, Contains(HasSubstr("送信機登録|更新(送信機ID:12345678)||正常|opr")));
    // This entry must match whole, while the registration entry above is matched only as a
    // substring.
    EXPECT_THAT(log, Contains("端末制御|工注読込|12345678|正常|opr"));
}
