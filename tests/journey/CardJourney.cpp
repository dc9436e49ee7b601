// A card held to the USB reader registered as a customer card of a terminal, then searched for by the same
// card across the terminals; the search finds the terminal and prints it.
#include <gmock/gmock.h>

#include <filesystem>

#include "Journey.h"
#include "platform/sql/Sql.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

constexpr const char* kEditor = "13:警備先情報登録 (";
constexpr const char* kSearch = "31:カード検索 (";
constexpr const char* kCondition = "32:カード検索 (";
// The card: its IDm, and the serial number its service block 0x100B carries in its first four bytes.
constexpr const char* kIdm = "0102030405060708";
constexpr const char* kSerial = "5A3C9E21";

}  // namespace

class CardJourney : public Journey {
  protected:
    std::vector<std::vector<std::string>> CustomerCards() const {
        return Rows("MDB/T34567890.mdb", "SELECT TERM_ID, SERIAL_NO FROM M_KOKYAKU_CARD ORDER BY SERIAL_NO",
                    {"TERM_ID", "SERIAL_NO"});
    }

    void PlaceCard(Process& reader) {
        if (!reader.Send(std::string("felica ") + kIdm + " 0120220427674EFF 0003 12FC") ||
            !reader.Send(std::string("block ") + kIdm + " 100B 0 " + kSerial + "00112233445566778899AABB")) {
            Fail("the card could not be placed on the reader");
        }
    }

    // The block reads the reader answered with the card's serial number: each is one card read posted to the
    // screen attached, and the read after it means the screen's queue has taken the one before.
    std::size_t CardReads() const {
        const std::string log = ReadFile(Folder("frames.log"));
        std::size_t n = 0;
        for (std::size_t at = log.find(kSerial); at != std::string::npos; at = log.find(kSerial, at + 1)) {
            ++n;
        }
        return n;
    }
    void WaitForCardReads(std::size_t reads) {
        WaitFor("the reader was not polled for the card (reads " + std::to_string(CardReads()) + ")",
                [&] { return CardReads() >= reads; });
    }
};

TEST_F(CardJourney, CardReadFromTheReaderRegisteredAndFound) {
    SeedUser("opr", "pw", 1);
    SetSetting("CardReader", "CARDREADER", "1");
    SetSetting("TYPEC", "SysCode", "FFFF");
    SetSetting("TYPEC", "SvcCode1", "100B");
    SetSetting("TYPEC", "IdOffset", "0");
    Process& reader = StartPeer("cardsim",
                                {Tool("quilmar-cardsim"), "--usb", Folder("usb/reader1"), "--serial",
                                 "1234ABCD", "--log", Folder("frames.log")},
                                true);
    WaitFor("the card reader did not come up",
            [&] { return ReadFile(Folder("cardsim.log")).find("READY") != std::string::npos; });
    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("34", "567890", "CARDS");
    {
        // Cards read by their serial number, as the basic data page keeps the card mode.
        sql::Connection term;
        term.Open(Program("MDB/T34567890.mdb"));
        term.Execute("UPDATE M_KIHON SET CARD_OPEMODE = 1");
    }
    Step("open the card registration page");
    Key({"F2"});
    WaitWindow(kEditor);
    // The tree, from the terminal's node down: the guard list, its destination and the shared area, the
    // system settings and their three pages, the transmitter, the input and output units, the access
    // controllers, and the card node.
    Key({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"});
    FindWindow(kEditor);

    Step("hold the card to the reader");
    PlaceCard(reader);
    WaitForCardReads(2);

    Step("save the customer card read from the reader");
    // The card's guard destination: the check box of the terminal's one destination, beside the card list.
    Click(FindWindow(kEditor), 797, 199);
    Key({"F2"});
    Answer("更新");
    WaitFor("the card was not stored", [&] { return !CustomerCards().empty(); });
    reader.Send("remove");
    Key({"Escape"});
    WaitGone(kEditor);

    Step("search the terminals for the card on the reader");
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"F11"});
    WaitWindow(kSearch);
    Key({"Tab", "Tab", "Tab", "Return"});  // to "検索"
    WaitWindow(kCondition);
    PlaceCard(reader);
    WaitForCardReads(CardReads() + 2);
    Key({"Tab", "Tab", "Tab", "Return"});  // past the key read from the card and the holder to "検索"
    // Keys typed while the search runs would go to its progress window: the list is reached after it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!Shown("検索中") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WaitGone("検索中");
    // The found card is taken from the list's first row: its serial number cell, clicked.
    Click(WaitWindow(kCondition), 120, 155);
    Key({"F1"});
    WaitGone(kCondition);
    WaitWindow(kSearch);

    Step("print what the search found");
    // A search with rows prints without a question: only the print's own waiting notice comes and goes, as
    // briefly as the report takes, so the step waits for the report file and nothing else.
    Key({"F9"});
    const std::string pdf = Folder("pdf/M_CARDSEARCH_KOKYAKU-0001.pdf");
    WaitFor(
        "no PDF was written", [&] { return std::filesystem::exists(pdf); }, 60000);
    WaitWindow(kSearch);
    Key({"Escape"});
    WaitGone(kSearch);
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"Escape"});
    ExitProgram();

    EXPECT_EQ(CustomerCards(), (std::vector<std::vector<std::string>>{{"34567890", kSerial}}));
    EXPECT_THAT(OperationLog(), Contains(HasSubstr("顧客カード登録|34567890|")));
    const RunResult text = RunCommand({"pdftotext", pdf, "-"}, {});
    ASSERT_EQ(text.code, 0);
    EXPECT_THAT(text.out, HasSubstr(kSerial));
    EXPECT_THAT(text.out, HasSubstr("34-567890"));
    EXPECT_THAT(text.out, HasSubstr("CARDS"));
}
