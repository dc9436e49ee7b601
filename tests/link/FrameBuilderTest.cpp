// The session's frame builders: the request word by terminal and card mode, the record count, the clock
// digits, the forced and control-output data, and the identification area on the modem line only.
#include "ExpectedFrames.h"
#include "core/AppState.h"
#include "db/TermList.h"
#include "link/CommSession.h"
#include "link/LinkState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Using-declarations make the session's protected frame builders callable from the tests.
class FrameProbe : public CommSession {
  public:
    using CommSession::BuildAnseFrame;
    using CommSession::BuildDscaFrame;
    using CommSession::BuildDscrFrame;
    using CommSession::BuildEndFrame;
    using CommSession::BuildForcedFrame;
    using CommSession::BuildLgdrFrame;
    using CommSession::BuildLgnrFrame;
    using CommSession::BuildRcorFrame;
    using CommSession::BuildSttmFrame;
    using CommSession::BuildXrdtFrame;
    using CommSession::BuildXwdtFrame;
    using CommSession::BuildXwedFrame;
};

// Every builder writes into the one shared transmit buffer, so this always reads the frame built
// most recently.
std::string Tx(int from, int count) {
    return std::string(reinterpret_cast<const char*>(CommLink.txBuf.data()) + from,
                       static_cast<std::size_t>(count));
}

// The modes that select the generation, and the read and write words expected for them.
struct WordCase {
    int pcMode;
    int cardMode;
    const char* read;
    const char* write;
};

// PcMode 2 or 3 gives V3 whatever the card mode is. PcMode 1, or PcMode 0 with card mode 2 or 3,
// gives V2. Card modes 0 and 1 under PcMode 0 keep XRDT and XWDT.
TEST(FrameBuilders, RequestWordFollowsTheTerminalAndCardModes) {
    const std::vector<WordCase> cases = {
        {0, 0, "XRDT", "XWDT"}, {0, 1, "XRDT", "XWDT"}, {0, 2, "XRV2", "XWV2"}, {0, 3, "XRV2", "XWV2"},
        {1, 0, "XRV2", "XWV2"}, {2, 0, "XRV3", "XWV3"}, {3, 3, "XRV3", "XWV3"},
    };
    for (const auto& c : cases) {
        FrameProbe probe;
        probe.CommJob.PcMode = c.pcMode;
        probe.CommJob.CardMode = c.cardMode;
        // On the cable, both requests are 32-byte frames.
        probe.CommJob.CommMode = 1;
        probe.CommJob.Operation = kCommRegRead;
        EXPECT_EQ(probe.BuildXrdtFrame(), 32);
        EXPECT_EQ(Tx(12, 4), c.read) << c.pcMode << "/" << c.cardMode;
        // The read always asks for 2351 records, 0x092F, carried big-endian as 0x09 at byte 24 and
        // 0x2F at byte 25.
        EXPECT_EQ(CommLink.txBuf[24] * 256 + CommLink.txBuf[25], 2351);
        probe.CommJob.Operation = kCommRegWrite;
        probe.CommJob.RecordCount = 300;
        EXPECT_EQ(probe.BuildXwdtFrame(), 32);
        EXPECT_EQ(Tx(12, 4), c.write);
        // The write carries the job's RecordCount instead. For example, 300 becomes 0x01 then
        // 0x2C.
        EXPECT_EQ(CommLink.txBuf[24] * 256 + CommLink.txBuf[25], 300);
    }
}

TEST(FrameBuilders, ModemFramesCarryTheIdentificationArea) {
    Settings = AppSettings{};
    Settings.CommMode = 0;
    Settings.Code = "9846";
    CurrentTerminal.TERM_ID = "AB123456";
    CurrentTerminal.TENANTO_ID = "0001";
    FrameProbe probe;
    // InitSession builds the identification area from the terminal ID, the tenant ID and the
    // settings code, so those are set first.
    probe.InitSession();
    probe.CommJob.Operation = kCommForcedRelease;
    std::memset(probe.CommJob.ForcedParams.data(), 'P', probe.CommJob.ForcedParams.size());
    // On the modem line the forced frame is 128 bytes: all 68 parameter bytes from byte 16, then
    // the area at 108 to 123.
    EXPECT_EQ(probe.BuildForcedFrame(), 128);
    EXPECT_EQ(Tx(12, 4), "SESK");
    EXPECT_EQ(Tx(16, 68), std::string(68, 'P'));
    EXPECT_EQ(Tx(108, 16), "AB12345600019846");

    // A short ID fills its width with "_" rather than shifting the fields after it.
    CurrentTerminal.TERM_ID = "AB12";
    CurrentTerminal.TENANTO_ID = "7";
    FrameProbe shortId;
    shortId.InitSession();
    shortId.CommJob.SetTime = "20261214093015";
    // STTM is 32 bytes even on the modem. The 14-digit time loses its first two digits, so
    // "20261214093015" becomes "261214093015".
    EXPECT_EQ(shortId.BuildSttmFrame(), 32);
    EXPECT_EQ(Tx(16, 12), "261214093015");
    // The terminal ID is padded to 8 characters and the tenant ID to 4, both with "_", and the
    // code follows at byte 12 of the area.
    EXPECT_EQ(std::string(shortId.CommJob.IdArea.begin(), shortId.CommJob.IdArea.end()), "AB12____7___9846");
}

TEST(FrameBuilders, LocalControlOutputIsTheShortForm) {
    FrameProbe probe;
    probe.CommJob.CommMode = 1;
    std::memset(probe.CommJob.ControlOutput.data(), 'C', 128);
    // On the cable, RCOR is 84 bytes. Its four length digits sit at bytes 8 to 11, just before the
    // word.
    EXPECT_EQ(probe.BuildRcorFrame(), 84);
    EXPECT_EQ(Tx(8, 8), "0084RCOR");
    // Only the first 64 of the 128 control bytes fit, filling bytes 16 to 79, so the end mark
    // lands at 84 - 4 = 80.
    EXPECT_EQ(Tx(16, 64), std::string(64, 'C'));
    EXPECT_EQ(CommLink.txBuf[80], 0x7E);
}

using expected::Pattern;

struct RequestCase {
    const char* name;
    std::function<int(FrameProbe&)> build;  // builds the frame into the transmit buffer, returns L
    const char* word;                       // the word on the wire
    std::string data;                       // what the job put from byte 16 on ("" for the template alone)
};

// Every frame the system sends, on both lines, whole: header, length digits, word, the template's prefix and
// "_" filling, the job's data at byte 16, the identification area at 108 on the modem line, end mark and
// check sum.
TEST(FrameBuilders, EveryFrameTheSystemSendsMatchesItsLayoutByteForByte) {
    // Four 0xFF bytes plus 64 pattern bytes make the 68 parameter bytes that the job holds.
    const std::string params = std::string(4, '\xFF') + Pattern(64, 5, 1);
    const std::string control = Pattern(128, 1, 0x80);
    const std::string record = Pattern(112, 3, 7);
    const std::string sensor = Pattern(54, 11, 2);
    // A byte view over a string's own storage, in the form BuildFrame takes.
    const auto bytes = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    // XWCD, RCSM and RCRM have no builder of their own, so they are built through BuildFrame
    // directly. The modem flag is taken from the job's mode, and the length is stored in txLen as
    // a builder does.
    const auto linkBuild = [&](const char* word, const std::string& data) {
        return [word, data, bytes](FrameProbe& p) {
            CommLink.txLen = linkframe::BuildFrame(CommLink.txBuf, word, p.CommJob.CommMode == 0,
                                                   p.CommJob.IdArea, bytes(data));
            return CommLink.txLen;
        };
    };
    // The builder of an operation's frame; pcMode and cardMode pick the request word's generation.
    const auto op = [](int operation, int (FrameProbe::*builder)(), int pcMode = 0, int cardMode = 0) {
        // Sets the operation and both generation modes on the job, then calls the chosen builder.
        return [=](FrameProbe& p) {
            p.CommJob.Operation = operation;
            p.CommJob.PcMode = pcMode;
            p.CommJob.CardMode = cardMode;
            return (p.*builder)();
        };
    };
    // XRDT and XRV3 always carry the count 2351, while the write words carry RecordCount, 1234.
    // RCOR expects only the first 64 control bytes on either line. STTM expects the 12 digits left
    // from SetTime.
    const std::vector<RequestCase> cases = {
        {"END_", op(kCommTimeSet, &FrameProbe::BuildEndFrame), "END_", ""},
        {"DSCR", op(kCommTimeSet, &FrameProbe::BuildDscrFrame), "DSCR", ""},
        {"DSCA", op(kCommTimeSet, &FrameProbe::BuildDscaFrame), "DSCA", ""},
        {"ANSE", op(kCommRegRead, &FrameProbe::BuildAnseFrame), "ANSE", ""},
        {"XWED", op(kCommRegWrite, &FrameProbe::BuildXwedFrame), "XWED", ""},
        {"STTM", op(kCommTimeSet, &FrameProbe::BuildSttmFrame), "STTM", "310427135208"},
        {"XRDT", op(kCommRegRead, &FrameProbe::BuildXrdtFrame), "XRDT",
         "0000w099" + expected::BigEndian16(2351)},
        {"XRV3", op(kCommRegRead, &FrameProbe::BuildXrdtFrame, 2), "XRV3",
         "0000w099" + expected::BigEndian16(2351)},
        {"XWDT", op(kCommRegWrite, &FrameProbe::BuildXwdtFrame), "XWDT",
         "0000w099" + expected::BigEndian16(1234)},
        {"XWV2", op(kCommRegWrite, &FrameProbe::BuildXwdtFrame, 0, 3), "XWV2",
         "0000w099" + expected::BigEndian16(1234)},
        {"SETK", op(kCommForcedStart, &FrameProbe::BuildForcedFrame), "SETK", params},
        {"SESK", op(kCommForcedRelease, &FrameProbe::BuildForcedFrame), "SESK", params},
        {"RCOR", op(kCommControlOutput, &FrameProbe::BuildRcorFrame), "RCOR", control.substr(0, 64)},
        {"LGDR", op(kCommHistoryRead, &FrameProbe::BuildLgdrFrame), "LGDR", ""},
        {"LGNR", op(kCommErrorLogRead, &FrameProbe::BuildLgnrFrame), "LGNR", ""},
        // Built inside the sequences from a record slot or a sensor entry, the same way.
        {"XWCD", linkBuild("XWCD", record), "XWCD", record},
        {"RCSM", linkBuild("RCSM", sensor), "RCSM", sensor},
        {"RCRM", linkBuild("RCRM", sensor), "RCRM", sensor},
    };
    Settings = AppSettings{};
    Settings.Code = "6813";
    CurrentTerminal.TERM_ID = "QK304718";
    CurrentTerminal.TENANTO_ID = "0259";
    // The expected area joins the terminal ID, the tenant ID and the code, which are 8, 4 and 4
    // characters.
    const std::string id = "QK30471802596813";
    for (const bool modem : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (modem ? " modem" : " cable"));
            // The line is chosen in Settings before InitSession, which builds the job from it.
            Settings.CommMode = modem ? 0 : 1;
            FrameProbe probe;
            probe.InitSession();
            probe.CommJob.SetTime = "20310427135208";
            probe.CommJob.RecordCount = 1234;
            std::memcpy(probe.CommJob.ForcedParams.data(), params.data(), params.size());
            std::memcpy(probe.CommJob.ControlOutput.data(), control.data(), control.size());
            const int length = c.build(probe);
            // Both sides are compared as hexadecimal text, so a mismatch prints readable bytes.
            EXPECT_EQ(expected::Hex(Tx(0, length)),
                      expected::Hex(expected::Frame(c.word, modem, c.data, id)));
        }
    }
}

}  // namespace
