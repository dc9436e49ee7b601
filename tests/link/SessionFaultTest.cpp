// The simulator's fault switches mapped to the results the owner reads, the cancel and dial-number rules,
// the record and page limits, and one run at the real pacing.
#include "SessionFixture.h"
#include "core/AppState.h"
#include "link/DialNumber.h"
#include "link/Ers.h"
#include "link/LinkState.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

namespace {

using Lines = std::vector<std::string>;

// True when some trace line equals `line` exactly.
bool Contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One fault run: the operation, the connection form, the simulator's arguments, and what the owner
// must see afterwards.
struct FaultCase {
    const char* name;
    int operation;
    bool modem;
    std::vector<std::string> simArgs;
    int result;
    int records;            // records (read) or pages (history, error log) the owner gets; -1 not checked
    Lines tail;             // the last frames of the exchange; empty: not checked
    std::string seen = {};  // a trace line that must be there (the fault really happened)
};

std::vector<FaultCase> Cases() {
    // Record reads use five records; `with` puts those arguments in front of each case's own
    // switches.
    const std::vector<std::string> five = {"--records-count", "5"};
    const auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), five.begin(), five.end());
        return extra;
    };
    return {
        // Damaged answers are not taken; the system's re-send brings them again.
        {"dropped_record", kCommRegRead, false, with({"--fault", "drop:3"}), kCommSuccess, 5, {}},
        {"corrupted_record", kCommRegRead, false, with({"--fault", "corrupt:3"}), kCommSuccess, 5, {}},
        {"noise_before_frame", kCommRegRead, false, with({"--fault", "noise:2"}), kCommSuccess, 5, {}},
        {"length_151", kCommRegRead, false, with({"--fault", "len151:4"}), kCommSuccess, 5, {}},
        {"split_by_gap", kCommRegRead, false, with({"--fault", "split:3"}), kCommSuccess, 5, {}},
        // The terminal missed our ANSE and sends the record again: stored once.
        {"resent_record_after_lost_anse",
         kCommRegRead,
         false,
         with({"--fault", "lose-anse:2"}),
         kCommSuccess,
         5,
         {},
         "S XRCD#1"},
        {"anse2_cable", kCommRegRead, false, with({"--fault", "answer:XR=ANSE2"}), kCommAuthError, 0, {}},
        {"anse2_modem",
         kCommRegRead,
         true,
         with({"--fault", "answer:XR=ANSE2"}),
         kCommAuthError,
         0,
         {"R XRDT", "S ANSE", "R END_", "S ANSE", "R DSCR", "S DSCA"}},
        {"info_cable", kCommRegRead, false, with({"--fault", "answer:XR=INFO"}), kCommInfoReceived, 0, {}},
        {"dscr_answer",
         kCommRegRead,
         false,
         with({"--fault", "answer:XR=DSCR"}),
         kCommTransmissionError,
         0,
         {"R XRDT", "S DSCR", "R DSCA"}},
        {"dscr_midway", kCommRegRead, false, with({"--fault", "dscr-at:4"}), kCommTransmissionError, 2, {}},
        {"silence",
         kCommRegRead,
         false,
         with({"--fault", "silent"}),
         kCommTransmissionError,
         0,
         {"R XRDT", "R XRDT#1", "R XRDT#2"}},
        {"id_mismatch_modem",
         kCommForcedStart,
         true,
         {"--id", "XX999999ZZZZ0000"},
         kCommAuthError,
         -1,
         {"R SETK", "S ANSE", "R END_", "S ANSE", "R DSCR", "S DSCA"}},
        {"write_anse2", kCommRegWrite, false, {"--fault", "answer:XW=ANSE2"}, kCommAuthError, -1, {}},
        {"write_info_modem", kCommRegWrite, true, {"--fault", "answer:XW=INFO"}, kCommInfoReceived, -1, {}},
        {"clock_ignores_anse2",
         kCommTimeSet,
         false,
         {"--fault", "answer:STTM=ANSE2"},
         kCommTransmissionError,
         -1,
         {"R STTM", "S ANSE", "R STTM#1", "S ANSE#1", "R STTM#2", "S ANSE#2"}},
        {"error_log_anse2_modem",
         kCommErrorLogRead,
         true,
         {"--fault", "answer:LGNR=ANSE2"},
         kCommAuthError,
         0,
         {"R LGNR", "S ANSE", "R END_", "S ANSE", "R DSCR", "S DSCA"}},
        // A terminal with nothing to report answers END_ at once: an empty read, not a failure.
        {"history_empty_cable",
         kCommHistoryRead,
         false,
         {"--history-pages", "0"},
         kCommSuccess,
         0,
         {"R LGDR", "S ANSE", "S END_", "R ANSE"}},
        {"history_empty_modem",
         kCommHistoryRead,
         true,
         {"--history-pages", "0"},
         kCommSuccess,
         0,
         {"S END_", "R ANSE", "R DSCR", "S DSCA"}},
        {"error_log_empty_cable",
         kCommErrorLogRead,
         false,
         {"--errorlog-pages", "0"},
         kCommSuccess,
         0,
         {"R LGNR", "S ANSE", "S END_", "R ANSE"}},
        // The first error-log page comes a tick after the acknowledgement: still the first page.
        {"error_log_late_first_page",
         kCommErrorLogRead,
         false,
         {"--fault", "late-lgna"},
         kCommSuccess,
         2,
         {"S LGNA", "R ANSE", "S LGNA", "R ANSE", "S END_", "R ANSE"}},
        {"control_report_dropped", kCommControlOutput, false, {"--fault", "drop:2"}, kCommSuccess, -1, {}},
    };
}

// Which counter stands for "records received": the page counts for history and error-log reads,
// and RecordIndex for everything else.
int Received(const CommJobData& job, int operation) {
    switch (operation) {
        case kCommHistoryRead:
            return job.HistoryPages;
        case kCommErrorLogRead:
            return job.ErrorLogPages;
        default:
            return job.RecordIndex;
    }
}

class FaultTest : public SessionFixture, public ::testing::WithParamInterface<FaultCase> {};

// Starts the simulator, runs the session to its end with the operator's confirmation pressed, then
// checks the result and the optional count, trace line and trace tail.
TEST_P(FaultTest, EndsWithItsResult) {
    const FaultCase& c = GetParam();
    StartSim(c.simArgs, c.modem);
    auto session = NewSession(c.operation, c.modem);
    if (c.operation == kCommRegWrite) {
        // A register write needs something in record 0, so its 112 bytes are filled with 'W'.
        std::memset(session->CommJob.Records[0].data(), 'W', 112);
    }
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(session->CommJob.Result, c.result);
    if (c.records >= 0) {
        EXPECT_EQ(Received(session->CommJob, c.operation), c.records);
    }
    if (!c.seen.empty()) {
        EXPECT_TRUE(Contains(Trace(), c.seen)) << c.seen;
    }
    if (!c.tail.empty()) {
        const Lines trace = Trace();
        ASSERT_GE(trace.size(), c.tail.size());
        // Compares only the last `tail.size()` lines of the R/S trace; for example, the three-line
        // DSCR tail checks the last three lines.
        EXPECT_EQ(Lines(trace.end() - static_cast<long>(c.tail.size()), trace.end()), c.tail);
    }
}

// Each case is named after its `name` field, so every case shows by name in the test output.
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Modem cases check only the commands sent to the modem, traced with "M".
struct ModemCase {
    const char* name;
    std::vector<std::string> simArgs;
    int result;
    Lines modemLines;
};

class ModemFaultTest : public SessionFixture, public ::testing::WithParamInterface<ModemCase> {};

TEST_P(ModemFaultTest, EndsWithItsResultAndHangsUpWithAtzOnly) {
    const ModemCase& c = GetParam();
    StartSim(c.simArgs, true);
    auto session = NewSession(kCommForcedStart, true);
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(session->CommJob.Result, c.result);
    EXPECT_EQ(Trace("M"), c.modemLines);
    // No frame is exchanged at all: the link fails before any R or S line.
    EXPECT_TRUE(Trace().empty());
}

// The cases expect Cmd01 and Cmd02 from the fixture's settings to appear verbatim. When INIT1 goes
// unanswered, the expected sequence stops after Cmd01 and ends with ATZ, giving a modem error.
// With no carrier, the sequence dials "ATD0312345678;" from the job's number, sends ATO0, then
// ends with ATZ, giving a line error.
INSTANTIATE_TEST_SUITE_P(Modem, ModemFaultTest,
                         ::testing::Values(ModemCase{"init_unanswered",
                                                     {"--modem-no-answer", "INIT1"},
                                                     kCommModemError,
                                                     {"M ATZ", "M ATB0E0L3M2TQ0V1X1&K0&P1", "M ATZ"}},
                                           ModemCase{"no_carrier",
                                                     {"--modem-no-carrier"},
                                                     kCommLineError,
                                                     {"M ATZ", "M ATB0E0L3M2TQ0V1X1&K0&P1",
                                                      "M AT%C0+MS=0,0,300,300", "M ATD0312345678;", "M ATO0",
                                                      "M ATZ"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionFixture, CancelOnTheCableEndsAtOnceAndFreesThePort) {
    // The simulator stays silent, so the session would otherwise wait out its re-sends; cancel
    // comes on the third tick.
    StartSim({"--fault", "silent"}, false);
    auto session = NewSession(kCommRegRead, false);
    int ticks = 0;
    ASSERT_TRUE(Run(*session, 20000, true, [&](RecordingSession& s) {
        if (++ticks == 3) {
            s.OnCancel();
        }
    }));
    EXPECT_EQ(session->CommJob.Result, kCommUserCancel);
    // Cancel must finish the session exactly once, and afterwards ERS_CheckPort must report 1 for
    // COM3 and Cancel must be disabled.
    EXPECT_EQ(session->finishedCalls, 1);
    EXPECT_EQ(ERS_CheckPort(kPort), 1);
    EXPECT_FALSE(session->IsCancelEnabled());
}

TEST_F(SessionFixture, CancelWhileWaitingForTheOperatorHangsUpWithAtz) {
    StartSim({}, true);
    auto session = NewSession(kCommForcedStart, true);
    // With confirm false, F1 is never pressed, so the session stays in state 5 until cancelled.
    ASSERT_TRUE(Run(*session, 20000, false, [](RecordingSession& s) {
        if (s.CommState() == 5) {
            s.OnCancel();
        }
    }));
    EXPECT_EQ(session->CommJob.Result, kCommUserCancel);
    const Lines modem = Trace("M");
    // The hang-up is a plain ATZ, with neither +++ nor ATO0 sent.
    EXPECT_EQ(modem.back(), "M ATZ");
    EXPECT_FALSE(Contains(modem, "M +++"));
    EXPECT_FALSE(Contains(modem, "M ATO0"));
}

TEST_F(SessionFixture, ConfirmIsIgnoredBeforeTheDialAnswer) {
    StartSim({}, true);
    auto session = NewSession(kCommForcedStart, true);
    // Only the first two steps run and no tick follows, so the dial has not been answered yet.
    session->InitSession();
    session->PrepareConnection();
    session->OnConnectConfirm();  // too early: the button is still disabled
    // State 0 shows the early confirm changed nothing.
    EXPECT_EQ(session->CommState(), 0);
    session->OnCancel();
}

TEST_F(SessionFixture, CancelDuringTheHangUpKeepsTheFinalResult) {
    StartSim({}, true);
    auto session = NewSession(kCommTimeSet, true);
    session->CommJob.SetTime = "20261214093015";
    bool cancelled = false;
    ASSERT_TRUE(Run(*session, 20000, true, [&](RecordingSession& s) {
        // Cancels once, at the first tick in state 100 or above. The result already set there must
        // stay kCommSuccess.
        if (!cancelled && s.CommState() >= 100) {
            cancelled = true;
            s.OnCancel();
        }
    }));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
}

TEST_F(SessionFixture, CancelAfterARefusalKeepsTheRefusal) {
    StartSim({"--fault", "answer:SETK=ANSE2"}, false);
    auto session = NewSession(kCommForcedStart, false);
    ASSERT_TRUE(Run(*session, 20000, true, [](RecordingSession& s) {
        // SETK is refused with ANSE2, and the cancel in state 96 must not replace the
        // authorisation error.
        if (s.CommState() == 96) {
            s.OnCancel();
        }
    }));
    EXPECT_EQ(session->CommJob.Result, kCommAuthError);
}

TEST_F(SessionFixture, DialNumberThatCouldChangeTheModemCommandNeverReachesThePort) {
    StartSim({}, true);
    // Each number holds a modem command character, a line break, a dot, full-width digits,
    // nothing, only separators, or 24 digits. Each must end with kCommBadDialNumber.
    for (const char* number :
         {"0312;ATH0", "03-1234\r\nATH", "03.1234", "０３１２", "", "- ()", "012345678901234567890123"}) {
        auto session = NewSession(kCommForcedStart, true);
        session->CommJob.DialNumber = number;
        ASSERT_TRUE(Run(*session, 5000));
        EXPECT_EQ(session->CommJob.Result, kCommBadDialNumber) << number;
        EXPECT_STRNE(CommResultText(kCommBadDialNumber), "");
    }
    // Trace("MRS") is empty, so no modem command and no frame was sent for any of them.
    EXPECT_TRUE(Trace("MRS").empty());
}

TEST_F(SessionFixture, SeparatorsOfAStoredNumberAreNotDialled) {
    StartSim({}, true);
    auto session = NewSession(kCommForcedStart, true);
    session->CommJob.DialNumber = "03-1234-5678";
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    EXPECT_TRUE(Contains(Trace("M"), "M ATD0312345678;"));
    // The screen shows the number as stored, with its separators.
    EXPECT_EQ(session->texts[kCtlDialNumber], "03-1234-5678") << "shown as stored";
}

TEST(ModemDialString, DropsSeparatorsAndKeepsTheDialSet) {
    // Parentheses, spaces and hyphens are dropped; digits and `,*#WPT` are kept as they are. The
    // hyphenated case leaves 23 digits and passes, while 24 digits are refused, and so are ';' and
    // a lower-case 'w'.
    EXPECT_EQ(ModemDialString("(03) 1234-5678"), "0312345678");
    EXPECT_EQ(ModemDialString("0,*#123WPT"), "0,*#123WPT");
    EXPECT_EQ(ModemDialString("0-1-2-3-4-5-6-7-8-9-0-1-2-3-4-5-6-7-8-9-0-1-2"), "01234567890123456789012");
    EXPECT_EQ(ModemDialString("012345678901234567890123"), std::nullopt) << "24 dial characters";
    EXPECT_EQ(ModemDialString("03;1234"), std::nullopt);
    EXPECT_EQ(ModemDialString("03w1234"), std::nullopt);
}

TEST_F(SessionFixture, SilentTerminalGetsEachResendAfterFortyTicks) {
    StartSim({"--fault", "silent"}, false);
    auto session = NewSession(kCommTimeSet, false);
    // Counts ticks spent in states 10 to 90, keyed by CommLink.resendsLeft.
    std::map<int, int> ticksByResendsLeft;  // ticks of the exchange, by the re-sends still left after them
    ASSERT_TRUE(Run(*session, 60000, true, [&](RecordingSession& s) {
        if (s.CommState() >= 10 && s.CommState() <= 90) {
            ++ticksByResendsLeft[CommLink.resendsLeft];
        }
    }));
    EXPECT_EQ(session->CommJob.Result, kCommTransmissionError);
    // Each of the three sends (the first with 2 re-sends left, then 1, then 0) waits 40 ticks. The
    // trace shows the STTM and its two re-sends.
    EXPECT_EQ(ticksByResendsLeft, (std::map<int, int>{{2, 40}, {1, 40}, {0, 40}}));
    EXPECT_EQ(Trace(), (Lines{"R STTM", "R STTM#1", "R STTM#2"}));
}

TEST_F(SessionFixture, ReadAndWriteOfTwoThousandRecords) {
    // Scale 2 with a 10 ms simulator tick keeps 2000 records within the 120 s limit.
    scale_ = 2;
    simTickMs_ = 10;
    StartSim({"--records-count", "2000", "--store", (dir_ / "stored.bin").string()}, false);
    auto read = NewSession(kCommRegRead, false);
    ASSERT_TRUE(Run(*read, 120000));
    ASSERT_EQ(read->CommJob.Result, kCommSuccess);
    ASSERT_EQ(read->CommJob.RecordIndex, 2000);
    EXPECT_EQ(read->ProgressPos(), read->ProgressMax());
    // The progress text must at some point have read the table name with the count of 2000.
    EXPECT_TRUE(std::find(read->progressTexts.begin(), read->progressTexts.end(),
                          "TBLNO:K999 受信／2000件受信中") != read->progressTexts.end());

    auto write = NewSession(kCommRegWrite, false);
    // Writes back the records just read. The simulator stores each at 112 bytes, so record 1999
    // starts at byte 1999 × 112 = 223888.
    write->CommJob.Records = read->CommJob.Records;
    ASSERT_TRUE(Run(*write, 120000));
    EXPECT_EQ(write->CommJob.Result, kCommSuccess);
    std::ifstream in(dir_ / "stored.bin", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(stored.size(), 2000u * 112);
    EXPECT_EQ(stored.substr(1999 * 112, 10), "K999001999");
}

TEST_F(SessionFixture, ReadBeyondTheSlotsIsNotASuccess) {
    scale_ = 2;
    simTickMs_ = 10;
    // More records than CommJobData has slots: the read stops at kRecordSlots and reports a
    // transmission error.
    StartSim({"--records-count", "2562"}, false);
    auto read = NewSession(kCommRegRead, false);
    ASSERT_TRUE(Run(*read, 120000));
    EXPECT_EQ(read->CommJob.Result, kCommTransmissionError);
    EXPECT_EQ(read->CommJob.RecordIndex, CommJobData::kRecordSlots);
}

TEST_F(SessionFixture, HistoryBeyondItsPagesIsNotASuccess) {
    scale_ = 2;
    simTickMs_ = 10;
    // One page more than kPages is likewise not a success.
    StartSim({"--history-pages", "1001"}, false);
    auto read = NewSession(kCommHistoryRead, false);
    ASSERT_TRUE(Run(*read, 120000));
    EXPECT_EQ(read->CommJob.Result, kCommTransmissionError);
    EXPECT_EQ(read->CommJob.HistoryPages, CommJobData::kPages);
}

TEST_F(SessionFixture, ClockSettingAtTheRealPacing) {
    // Scale 100 is the real pacing, with a simulator tick of 3 × 100 = 300 ms. The exchange is one
    // STTM and its ANSE.
    scale_ = 100;
    StartSim({}, false);
    auto session = NewSession(kCommTimeSet, false);
    session->CommJob.SetTime = "20261214093015";
    ASSERT_TRUE(Run(*session, 20000));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    EXPECT_EQ(Trace(), (Lines{"R STTM", "S ANSE"}));
}

}  // namespace
