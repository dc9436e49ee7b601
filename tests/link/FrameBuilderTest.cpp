// The session's frame builders: the request word by terminal and card mode, the record count, the clock
// digits, the forced and control-output data, and the identification area on the modem line only.
#include "core/AppState.h"
#include "db/TermList.h"
#include "link/CommSession.h"
#include "link/LinkState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class FrameProbe : public CommSession {
  public:
    using CommSession::BuildForcedFrame;
    using CommSession::BuildRcorFrame;
    using CommSession::BuildSttmFrame;
    using CommSession::BuildXrdtFrame;
    using CommSession::BuildXwdtFrame;
};

std::string Tx(int from, int count) {
    return std::string(reinterpret_cast<const char*>(CommLink.txBuf.data()) + from,
                       static_cast<std::size_t>(count));
}

struct WordCase {
    int pcMode;
    int cardMode;
    const char* read;
    const char* write;
};

TEST(FrameBuilders, RequestWordFollowsTheTerminalAndCardModes) {
    const std::vector<WordCase> cases = {
        {0, 0, "XRDT", "XWDT"}, {0, 1, "XRDT", "XWDT"}, {0, 2, "XRV2", "XWV2"}, {0, 3, "XRV2", "XWV2"},
        {1, 0, "XRV2", "XWV2"}, {2, 0, "XRV3", "XWV3"}, {3, 3, "XRV3", "XWV3"},
    };
    for (const auto& c : cases) {
        FrameProbe probe;
        probe.CommJob.PcMode = c.pcMode;
        probe.CommJob.CardMode = c.cardMode;
        probe.CommJob.CommMode = 1;
        probe.CommJob.Operation = kCommRegRead;
        EXPECT_EQ(probe.BuildXrdtFrame(), 32);
        EXPECT_EQ(Tx(12, 4), c.read) << c.pcMode << "/" << c.cardMode;
        EXPECT_EQ(CommLink.txBuf[24] * 256 + CommLink.txBuf[25], 2351);
        probe.CommJob.Operation = kCommRegWrite;
        probe.CommJob.RecordCount = 300;
        EXPECT_EQ(probe.BuildXwdtFrame(), 32);
        EXPECT_EQ(Tx(12, 4), c.write);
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
    probe.InitSession();
    probe.CommJob.Operation = kCommForcedRelease;
    std::memset(probe.CommJob.ForcedParams.data(), 'P', probe.CommJob.ForcedParams.size());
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
    EXPECT_EQ(shortId.BuildSttmFrame(), 32);
    EXPECT_EQ(Tx(16, 12), "261214093015");
    EXPECT_EQ(std::string(shortId.CommJob.IdArea.begin(), shortId.CommJob.IdArea.end()), "AB12____7___9846");
}

TEST(FrameBuilders, LocalControlOutputIsTheShortForm) {
    FrameProbe probe;
    probe.CommJob.CommMode = 1;
    std::memset(probe.CommJob.ControlOutput.data(), 'C', 128);
    EXPECT_EQ(probe.BuildRcorFrame(), 84);
    EXPECT_EQ(Tx(8, 8), "0084RCOR");
    EXPECT_EQ(Tx(16, 64), std::string(64, 'C'));
    EXPECT_EQ(CommLink.txBuf[80], 0x7E);
}

}  // namespace
