// A terminal's registration read by cable, two pages edited and the whole registration written back. The
// terminal holds an image with a distinct value in every kind of field; what it stores after the write must
// be exactly what the terminal's database exports, and must differ from the image it held only in the two
// fields the operator edited: a read and a write in a row lose, add or change nothing else.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

#include "Journey.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"
#include "regdata/CRegDataConv.h"
#include "regdata/RegRecord.h"
#include "tests/support/FixtureTerminal.h"
#include "tests/support/Fixtures.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

constexpr const char* kEditor = "13:警備先情報登録 (";
constexpr const char* kTermId = "56000123";
constexpr std::size_t kRecordBytes = regrec::kRecordBytes;

// A registration image: its records of 112 bytes in the order they travel.
using Image = std::vector<std::string>;

// A field the operator changes on the screens, and the bytes it must then carry in the record.
struct Edit {
    const char* key;
    std::size_t at;
    std::string bytes;
};

// The property name (40 bytes) and the terminal's line number (24 characters) of the basic-data record, each
// a shorter text followed by zero bytes.
const std::vector<Edit>& OperatorEdits() {
    static const std::vector<Edit> edits = {
        {"1000", 16, "RENAMED" + std::string(33, '\0')},
        {"1000", 57, "0311112222" + std::string(14, '\0')},
    };
    return edits;
}

Image Records(const std::string& bytes) {
    Image records;
    for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
        records.push_back(bytes.substr(at, kRecordBytes));
    }
    return records;
}

// The export of terminal `id` from the database TermConn is on, in terminal mode 0; empty when it failed.
Image Export(const std::string& id) {
    const std::int16_t savedMode = Settings.PcMode;
    Settings.PcMode = 0;
    std::vector<regrec::Slot> slots(regrec::kSlots);
    int count = 0;
    const int done = CRegDataConv().ExportRegRecords(id, regrec::Slots(slots.data(), regrec::kSlots), &count);
    Settings.PcMode = savedMode;
    Image records;
    for (int i = 0; done == 1 && i < count; ++i) {
        const regrec::Slot& slot = slots[static_cast<std::size_t>(i)];
        records.emplace_back(reinterpret_cast<const char*>(slot.data()), kRecordBytes);
    }
    return records;
}

// Where `actual` first differs from `expected`: the record (number and key) and the byte, both records shown
// escaped; empty when the images are alike record for record and byte for byte.
std::string FirstDifference(const Image& actual, const Image& expected) {
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        if (actual[i] == expected[i]) {
            continue;
        }
        std::size_t at = 0;
        while (actual[i][at] == expected[i][at]) {
            ++at;
        }
        return text::StrPrintf("record %zu (key %s, expected %s) differs at byte %zu\n  actual:   ", i,
                               actual[i].substr(0, 4).c_str(), expected[i].substr(0, 4).c_str(), at) +
               fixtures::Escaped(actual[i]) + "\n  expected: " + fixtures::Escaped(expected[i]);
    }
    if (actual.size() != expected.size()) {
        const Image& longer = actual.size() > expected.size() ? actual : expected;
        const std::size_t first = std::min(actual.size(), expected.size());
        return text::StrPrintf("%zu records, expected %zu; the first %s is key %s", actual.size(),
                               expected.size(), actual.size() > expected.size() ? "extra" : "missing",
                               longer[first].substr(0, 4).c_str());
    }
    return "";
}

}  // namespace

class WriteJourney : public Journey {
  protected:
    // The image the terminal holds at the start: the stored export of the fixture terminal of mode 0, which
    // the conversion tests keep byte for byte (taken from the file, not from the export code, so that a fault
    // of the export shows against it), under the journey's ID; its image device watches guard destination
    // 01, so that the device configuration page can be saved.
    Image TerminalHolds() const {
        Image image;
        const std::string lines = ReadFile(fixtures::PathOf("regdata/fixtures/export-mode0.txt").string());
        for (const std::string& line : fixtures::SplitLines(lines)) {
            if (line.empty()) {
                continue;
            }
            std::string record = fixtures::Unescaped(line);
            if (record.size() != kRecordBytes) {
                return {};
            }
            if (record.compare(4, 8, fixture_terminal::IdOf(0)) == 0) {
                record.replace(4, 8, kTermId);
            }
            if (record.compare(0, 4, "o000") == 0) {
                record[4] = 1;
            }
            image.push_back(record);
        }
        return image;
    }

    // What the export makes of the journey's terminal database as it is now, run in this process.
    Image DatabaseExports() const {
        const std::string savedFolder = AppFolder;
        AppFolder = Program() + "/";
        Image image;
        if (CDbAccess::ConnectTermDb(kTermId) == 1) {
            image = Export(kTermId);
        }
        CDbAccess::DisconnectTermDb();
        AppFolder = savedFolder;
        return image;
    }

    static Image WithOperatorEdits(Image image) {
        for (const Edit& edit : OperatorEdits()) {
            for (std::string& record : image) {
                if (record.compare(0, 4, edit.key) == 0) {
                    record.replace(edit.at, edit.bytes.size(), edit.bytes);
                }
            }
        }
        return image;
    }
};

TEST_F(WriteJourney, ReadEditTwoPagesAndWriteBackByCable) {
    const Image held = TerminalHolds();
    ASSERT_GT(held.size(), 100u) << "the terminal's image was not made";
    {
        std::ofstream image(Folder("image.bin"), std::ios::binary);
        for (const std::string& record : held) {
            image << record;
        }
    }
    SeedUser("opr", "pw", 1);
    SetSetting("COMM", "CommMode", "1");
    SetSetting("COMM", "PortNo", "3");
    StartPeer("termsim",
              {Tool("quilmar-termsim"), "--link", Folder("com/COM3"), "--records", Folder("image.bin"),
               "--store", Folder("stored.bin"), "--trace", Folder("trace.txt")});
    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("56", "000123", "WRITE", "0003");

    Step("read the registration by cable");
    Key({"F3"});
    WaitWindow("07:登録データ読込/書込");
    Key({"F7"});
    Answer("確認");
    WaitFor(
        "the terminal did not send its registration",
        [&] { return ReadFile(Folder("trace.txt")).find("S XRED") != std::string::npos; }, 120000);
    WaitGone("通信状況");
    WaitFor("the read was not logged", [&] {
        const auto log = OperationLog();
        return std::find(log.begin(), log.end(), "端末制御|工注読込|56000123|正常|opr") != log.end();
    });
    WaitWindow("07:登録データ読込/書込");
    Key({"Escape"});

    Step("edit the property name on the device configuration page");
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"F2"});
    WaitWindow(kEditor);
    Key({"Tab"});  // from the tree into the page: the property name
    Key({"ctrl+a"});
    Type("RENAMED");
    Key({"F2"});
    Answer("更新");
    WaitFor("the name was not saved", [&] {
        const auto rows = Rows("MDB/T56000123.mdb", "SELECT BUKKEN_NAME FROM M_KIHON", {"BUKKEN_NAME"});
        return !rows.empty() && rows[0][0] == "RENAMED";
    });
    Step("open the basic data page");
    // The tree: past the guard destination list with its three destinations, the shared area and the system
    // settings down to 基本データ設定.
    Key({"shift+Tab", "Down", "Down", "Down", "Down", "Down", "Down", "Down"});
    FindWindow(kEditor);

    Step("edit the line number on the basic data page");
    Key({"Tab", "Tab", "ctrl+a"});  // past the line kind to the terminal's line number
    Type("0311112222");
    Key({"F2"});
    Answer("保存");
    WaitFor("the basic data were not saved", [&] {
        const auto rows = Rows("MDB/T56000123.mdb", "SELECT TELNO FROM M_KIHON", {"TELNO"});
        return !rows.empty() && rows[0][0].find("0311112222") != std::string::npos;
    });
    Key({"Escape"});
    WaitGone(kEditor);

    Step("write the registration by cable");
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"F3"});
    WaitWindow("07:登録データ読込/書込");
    Key({"F8"});
    Answer("確認");
    WaitFor(
        "the terminal did not store the image", [&] { return !ReadFile(Folder("stored.bin")).empty(); },
        120000);
    WaitGone("通信状況");
    WaitWindow("07:登録データ読込/書込");
    Key({"Escape"});
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"Escape"});
    ExitProgram();

    const std::string bytes = ReadFile(Folder("stored.bin"));
    ASSERT_EQ(bytes.size() % kRecordBytes, 0u);
    const Image stored = Records(bytes);
    // Every record the database exports reached the terminal whole, in the export's order, and nothing else.
    const Image exported = DatabaseExports();
    ASSERT_FALSE(exported.empty()) << "the terminal database could not be exported";
    EXPECT_EQ(FirstDifference(stored, exported), "");
    // Against what the terminal held before the read, only the operator's two edits differ.
    EXPECT_EQ(FirstDifference(stored, WithOperatorEdits(held)), "");
    EXPECT_THAT(ReadFile(Folder("trace.txt")), HasSubstr("R XWED"));
    const auto list = Rows("MDB/KR7720RMT.MDB", "SELECT LAST_WRITEDATE FROM M_TERMINFO", {"LAST_WRITEDATE"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][0].size(), 14u) << "the write is stamped";
    EXPECT_THAT(OperationLog(), Contains("端末制御|工注書込|56000123|正常|opr"));
}
