// Every operation end to end against the terminal simulator, over the serial cable and over the modem front:
// the frames that crossed the line (the simulator's trace and every byte it received) and the result the
// owner reads.
#include "ExpectedFrames.h"
#include "SessionFixture.h"
#include "core/AppState.h"
#include "link/LinkState.h"

#include <cstring>
#include <fstream>
#include <functional>

namespace {

using Lines = std::vector<std::string>;

// Fills one 112-byte record slot: a 10-character key such as "W002000002" for i = 2, then '_' to
// the end. The key's leading 'W' makes the slot count as used wherever the first byte is tested
// against zero.
void FillRecord(CommJobData::Slot& slot, int i) {
    char text[16];
    // The buffer takes all 11 bytes snprintf writes, NUL included. For i = 1001 the first field is
    // 1001 % 1000 = 1, so the key is "W001001001" and stays 10 characters.
    std::snprintf(text, sizeof text, "W%03d%06d", i % 1000, i);
    std::memset(slot.data(), '_', 112);
    // Only the 10 key characters are copied, not the NUL, so the '_' padding follows the key
    // directly.
    std::memcpy(slot.data(), text, 10);
}

void FillPattern(std::uint8_t* p, std::size_t size, int step, int offset) {
    // The bytes come from the same expected::Pattern helper the frame checks use, so filled data
    // and expected frames cannot drift apart.
    const std::string bytes = expected::Pattern(size, step, offset);
    std::memcpy(p, bytes.data(), size);
}

std::string Text(const std::uint8_t* p, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(p), size);
}

// The frames the terminal must have received, whole: one per "R" line of the exchange, its data taken from
// the job as the owner filled it (records and sensor entries in slot order, skipping empty ones).
Lines ExpectedReceived(const Lines& exchange, const CommJobData& job, bool modem) {
    const std::string id = "AB12345600019846";  // the fixture's TERM_ID, TENANTO_ID and access code
    int used = 0;
    // A slot counts as used when its first byte is nonzero. fillWrite fills slots 0, 2 and 3, so
    // used is 3, which gives the three "R XWCD" lines of the write exchange.
    for (const auto& slot : job.Records) {
        used += slot[0] != 0 ? 1 : 0;
    }
    std::size_t record = 0;
    std::size_t sensor = 0;
    // The returned lambda skips empty slots from `at`, returns the next used slot, and moves `at`
    // past it. The record and sensor cursors therefore hand out slots in order across successive
    // frames. Once the slots run out it returns nullptr, and that frame is expected with empty
    // data.
    const auto nextUsed = [](const auto& slots, std::size_t& at) {
        while (at < slots.size() && slots[at][0] == 0) {
            ++at;
        }
        return at < slots.size() ? slots[at++].data() : nullptr;
    };
    Lines frames;
    for (const std::string& line : exchange) {
        // Only the lines the terminal received ("R ...") are rebuilt here; the ones it sent are
        // checked through the trace alone.
        if (line.rfind("R ", 0) != 0) {
            continue;
        }
        const std::string word = line.substr(2);
        std::string data;
        if (word == "XRDT") {
            // A read request carries the job's fixed request count, not the number of records the
            // simulator holds.
            data = "0000w099" + expected::BigEndian16(CommJobData::kReadRequestCount);
        } else if (word == "XWDT") {
            data = "0000w099" + expected::BigEndian16(used);
        } else if (word == "XWCD") {
            const std::uint8_t* slot = nextUsed(job.Records, record);
            data = slot != nullptr ? Text(slot, 112) : "";
        } else if (word == "SETK" || word == "SESK") {
            data = Text(job.ForcedParams.data(), job.ForcedParams.size());
        } else if (word == "RCOR") {
            data = Text(job.ControlOutput.data(), 64);
        } else if (word == "RCSM" || word == "RCRM") {
            const std::uint8_t* entry = nextUsed(job.SensorEntries, sensor);
            // Only the first 54 bytes of each sensor entry go into the frame, even though
            // fillSensors writes 128.
            data = entry != nullptr ? Text(entry, 54) : "";
        } else if (word == "STTM") {
            // The century is dropped: "20310427135208" becomes "310427135208".
            data = job.SetTime.substr(2, 12);
        }
        // Words with no branch above, such as XWED, END_, DSCR, LGDR and LGNR, are expected with
        // empty data.
        frames.push_back(expected::Hex(expected::Frame(word, modem, data, id)));
    }
    return frames;
}

struct OperationCase {
    const char* name;
    int operation;
    bool modem;
    std::vector<std::string> simArgs;
    std::function<void(CommJobData&)> fill;
    Lines frames;  // the exchange, received (R) and sent (S) by the terminal
    std::function<void(const CommJobData&, const SessionFixture&)> check;
};

// Modem tail for operations the terminal ends itself with END_. Only the disconnect request and
// its answer follow.
const Lines kModemClose = {"R DSCR", "S DSCA"};
// Modem tail for operations the PC ends: it sends END_ and waits for the answer before
// disconnecting.
const Lines kModemEnd = {"R END_", "S ANSE", "R DSCR", "S DSCA"};

Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<OperationCase> Cases() {
    const Lines read = {"R XRDT", "S ANSE", "S XRCD", "R ANSE", "S XRCD", "R ANSE", "S XRED", "R ANSE"};
    const auto checkRead = [](const CommJobData& job, const SessionFixture&) {
        EXPECT_EQ(job.RecordIndex, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.Records[1].data()), 10), "K001000001");
        EXPECT_EQ(job.Records[2][0], 0);
    };
    const auto fillWrite = [](CommJobData& job) {
        FillRecord(job.Records[0], 0);
        FillRecord(job.Records[2], 2);  // an empty slot between used ones is skipped
        FillRecord(job.Records[3], 3);
    };
    const Lines write = {"R XWDT", "S ANSE", "R XWCD", "S ANSE", "R XWCD",
                         "S ANSE", "R XWCD", "S ANSE", "R XWED", "S ANSE"};
    const auto fillForced = [](CommJobData& job) {
        job.ForcedParams.fill(0xFF);
        // Bytes 0 to 3 and everything from byte 68 on stay 0xFF; only the 64 bytes starting at
        // byte 4 carry the pattern.
        FillPattern(job.ForcedParams.data() + 4, 64, 5, 1);
    };
    const Lines forced = {"R SETK", "S ANSE"};
    const Lines release = {"R SESK", "S ANSE"};
    const auto fillControl = [](CommJobData& job) {
        FillPattern(job.ControlOutput.data(), job.ControlOutput.size(), 1, 0x80);
        // checkControl expects the buffer, after the run, to start with "RSOR-STATE" followed by
        // these 8 bytes.
        std::memcpy(job.ControlOutput.data(), "OUT12345", 8);
    };
    const Lines control = {"R RCOR", "S ANSE", "S RSOR", "R ANSE"};
    const auto checkControl = [](const CommJobData& job, const SessionFixture&) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.ControlOutput.data()), 18),
                  "RSOR-STATEOUT12345");
    };
    const auto fillSensors = [](CommJobData& job) {
        // Slots 1 and 5 are the only used entries, so the two RCSM (or RCRM) frames carry them in
        // that order.
        FillPattern(job.SensorEntries[1].data(), 128, 11, 2);
        FillPattern(job.SensorEntries[5].data(), 128, 7, 0x41);
    };
    const Lines sensors = {"R RCSM", "S ANSE", "R RCSM", "S ANSE"};
    const Lines release2 = {"R RCRM", "S ANSE", "R RCRM", "S ANSE"};
    const Lines history = {"R LGDR", "S ANSE", "S LGDA", "R ANSE", "S LGDA",
                           "R ANSE", "S LGDA", "R ANSE", "S END_", "R ANSE"};
    const auto checkHistory = [](const CommJobData& job, const SessionFixture&) {
        EXPECT_EQ(job.HistoryPages, 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.HistoryBuf[2].data()) + 4, 8), "PAGE0003");
    };
    const auto fillTime = [](CommJobData& job) { job.SetTime = "20310427135208"; };
    const Lines time = {"R STTM", "S ANSE"};
    const Lines errorLog = {"R LGNR", "S ANSE", "S LGNA", "R ANSE", "S LGNA", "R ANSE", "S END_", "R ANSE"};
    const auto checkErrorLog = [](const CommJobData& job, const SessionFixture&) {
        EXPECT_EQ(job.ErrorLogPages, 2);
    };
    const auto none = [](CommJobData&) {};
    const auto nothing = [](const CommJobData&, const SessionFixture&) {};
    // The simulator holds two records. checkRead then expects RecordIndex 2, the second record at
    // slot 1 and slot 2 left empty.
    const std::vector<std::string> twoRecords = {"--records-count", "2"};

    // Every operation appears twice, over the cable and over the modem. The modem frames are the
    // cable exchange with the matching tail appended.
    return {
        {"read_cable", kCommRegRead, false, twoRecords, none, read, checkRead},
        {"read_modem", kCommRegRead, true, twoRecords, none,
         Join(Join(read, {"S END_", "R ANSE"}), kModemClose), checkRead},
        {"write_cable", kCommRegWrite, false, {}, fillWrite, write, nothing},
        {"write_modem", kCommRegWrite, true, {}, fillWrite, Join(write, kModemEnd), nothing},
        {"forced_start_cable", kCommForcedStart, false, {}, fillForced, forced, nothing},
        {"forced_start_modem", kCommForcedStart, true, {}, fillForced, Join(forced, kModemEnd), nothing},
        {"forced_release_cable", kCommForcedRelease, false, {}, fillForced, release, nothing},
        {"forced_release_modem", kCommForcedRelease, true, {}, fillForced, Join(release, kModemEnd), nothing},
        {"control_cable", kCommControlOutput, false, {}, fillControl, control, checkControl},
        {"control_modem", kCommControlOutput, true, {}, fillControl, Join(control, kModemEnd), checkControl},
        {"sensor_block_cable", kCommSensorBlock, false, {}, fillSensors, sensors, nothing},
        {"sensor_block_modem", kCommSensorBlock, true, {}, fillSensors, Join(sensors, kModemEnd), nothing},
        {"sensor_release_cable", kCommSensorRelease, false, {}, fillSensors, release2, nothing},
        {"sensor_release_modem",
         kCommSensorRelease,
         true,
         {},
         fillSensors,
         Join(release2, kModemEnd),
         nothing},
        {"history_cable", kCommHistoryRead, false, {}, none, history, checkHistory},
        {"history_modem", kCommHistoryRead, true, {}, none, Join(history, kModemClose), checkHistory},
        {"time_cable", kCommTimeSet, false, {}, fillTime, time, nothing},
        {"time_modem", kCommTimeSet, true, {}, fillTime, Join(time, kModemEnd), nothing},
        {"error_log_cable", kCommErrorLogRead, false, {}, none, errorLog, checkErrorLog},
        {"error_log_modem", kCommErrorLogRead, true, {}, none, Join(errorLog, kModemClose), checkErrorLog},
    };
}

class OperationTest : public SessionFixture, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTest, RunsItsExchangeToSuccess) {
    const OperationCase& c = GetParam();
    StartSim(c.simArgs, c.modem);
    auto session = NewSession(c.operation, c.modem);
    c.fill(session->CommJob);
    // A copy is taken before Run, because the run writes into the job (the control output, for
    // one). The expected received frames must come from what was filled, not from what came back.
    const auto filled = std::make_unique<CommJobData>(session->CommJob);
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    // The owner's finish callback must fire exactly once per session.
    EXPECT_EQ(session->finishedCalls, 1);
    EXPECT_EQ(Trace(), c.frames);
    EXPECT_EQ(ReceivedFrames(), ExpectedReceived(c.frames, *filled, c.modem));
    c.check(session->CommJob, *this);
    if (c.modem) {
        const Lines modem = Trace("M");
        // The modem trace needs the five set-up commands at its start and the two hang-up commands
        // at its end, so at least 7 lines.
        ASSERT_GE(modem.size(), 7u);
        EXPECT_EQ(
            Lines(modem.begin(), modem.begin() + 5),
            (Lines{"M ATZ", "M " + Settings.Cmd01, "M " + Settings.Cmd02, "M ATD0312345678;", "M ATO0"}));
        EXPECT_EQ(Lines(modem.end() - 2, modem.end()), (Lines{"M +++", "M ATZ"}));
        // Every command line ends in LF CR; "+++" has no line end (the modem would take it as a command).
        EXPECT_EQ(Trace("X"), Lines{});
    }
}

// Each case's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllOperations, OperationTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionFixture, WriteStoresTheRecordsInTheTerminal) {
    const std::string store = (dir_ / "stored.bin").string();
    // The simulator's --store file records what the terminal keeps, so the test can check the data
    // itself and not just the frames.
    StartSim({"--store", store}, false);
    auto session = NewSession(kCommRegWrite, false);
    for (int i = 0; i < 3; ++i) {
        FillRecord(session->CommJob.Records[static_cast<std::size_t>(i)], i);
    }
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    std::ifstream in(store, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), {});
    // Three filled slots give three 112-byte records stored back to back. The second record starts
    // at offset 112 with FillRecord's key for i = 1.
    ASSERT_EQ(stored.size(), 3u * 112);
    EXPECT_EQ(stored.substr(112, 10), "W001000001");
}

}  // namespace
