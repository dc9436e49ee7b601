// A whole session, every operation on both lines, against a far side that answers each write of the system
// with the next chunk of the input. Whatever comes back: the session ends (a silent line cannot hold it),
// it releases the port it opened, every frame it sends is well formed and carries the identification area on
// the modem line, every modem command is one of its own with nothing smuggled in, and its counts stay within
// the job.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "core/AppState.h"
#include "db/TermList.h"
#include "link/CommSession.h"
#include "link/Crc16.h"
#include "link/LinkFrame.h"
#include "link/LinkState.h"
#include "tests/fuzz/support/Check.h"
#include "tests/fuzz/support/FakeLine.h"

namespace {

constexpr int kPort = 3;
constexpr int kOperations[] = {kCommRegRead,       kCommRegWrite,    kCommForcedStart,   kCommForcedRelease,
                               kCommControlOutput, kCommSensorBlock, kCommSensorRelease, kCommHistoryRead,
                               kCommTimeSet,       kCommErrorLogRead};
// The most ticks an exchange of this job can take once the line is silent, with room to spare: a hang
// past it is a finding.
constexpr int kTickLimit = 200000;

void CheckFrame(const fakeline::Bytes& f, bool modem, const CommJobData& job) {
    const int length = static_cast<int>(f.size());
    FUZZ_CHECK(length > linkframe::kDataAt && length <= linkframe::kMaxSendLength);
    FUZZ_CHECK(f[0] == linkframe::kStart);
    int declared = 0;
    for (int i = linkframe::kLengthAt; i < linkframe::kWordAt; ++i) {
        FUZZ_CHECK(f[static_cast<std::size_t>(i)] >= '0' && f[static_cast<std::size_t>(i)] <= '9');
        declared = declared * 10 + (f[static_cast<std::size_t>(i)] - '0');
    }
    FUZZ_CHECK(declared == length);
    FUZZ_CHECK(f[static_cast<std::size_t>(length - 4)] == linkframe::kEndMark);
    FUZZ_CHECK(f[static_cast<std::size_t>(length - 3)] == linkframe::kEndByte);
    const std::uint16_t crc = Crc16(length - 3, f.data() + 1);
    FUZZ_CHECK(f[static_cast<std::size_t>(length - 2)] == (crc & 0xFF));
    FUZZ_CHECK(f[static_cast<std::size_t>(length - 1)] == (crc >> 8));
    if (modem && length == 128) {
        FUZZ_CHECK(std::memcmp(f.data() + linkframe::kIdAreaAt, job.IdArea.data(), job.IdArea.size()) == 0);
    }
}

void CheckModemCommand(const fakeline::Bytes& w) {
    const std::string line(w.begin(), w.end());
    if (line == "+++") {
        return;
    }
    FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\n\r") == 0);
    const std::string command = line.substr(0, line.size() - 2);
    if (command == "ATZ" || command == "ATO0" || command == Settings.Cmd01 || command == Settings.Cmd02) {
        return;
    }
    FUZZ_CHECK(command == "ATD0312345678;");
}

void FillJob(CommJobData& job) {
    for (int i = 0; i < 3; ++i) {
        auto& slot = job.Records[static_cast<std::size_t>(i)];
        std::memcpy(slot.data(), "W001", 4);
        slot[4] = static_cast<std::uint8_t>('0' + i);
    }
    for (int i = 0; i < 2; ++i) {
        job.SensorEntries[static_cast<std::size_t>(i)][0] = static_cast<std::uint8_t>('1' + i);
    }
    job.ForcedParams.fill('0');
    job.ControlOutput.fill('1');
    job.SetTime = "20261214093015";
    job.DisplayId = "AB-123456";
    job.DialNumber = "03-1234-5678";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Settings.PortNo = kPort;
    Settings.Bps = 4;
    Settings.Cmd01 = "ATB0E0L3M2TQ0V1X1&K0&P1";
    Settings.Cmd02 = "AT%C0+MS=0,0,300,300";
    Settings.Code = "9846";
    Settings.Log = 0;
    CurrentTerminal.TERM_ID = "AB123456";
    CurrentTerminal.TENANTO_ID = "0001";
    fakeline::FailWhenDry(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int operation = kOperations[data[0] % std::size(kOperations)];
    const bool modem = (data[1] & 1) != 0;
    // The LAN (FTP) form of the local line is not a serial line: the cable carries modes 0 and 1 only.
    Settings.CommMode = modem ? 0 : 1;
    Settings.PcMode = static_cast<std::int16_t>(modem ? (data[1] >> 1) & 3 : (data[1] >> 1) & 1);
    fakeline::Load(fakeline::Chunks(data + 2, size - 2));

    // The session holds a job of some 600 KB: built in the same storage every time, its pages stay mapped
    // and a run costs what the exchange costs, not a fresh mapping of the job.
    alignas(CommSession) static unsigned char storage[sizeof(CommSession)];
    const std::unique_ptr<CommSession, void (*)(CommSession*)> session(
        new (storage) CommSession(), [](CommSession* s) { s->~CommSession(); });
    session->SetTimeScale(1);
    session->CommJob.Operation = operation;
    session->CommJob.CardMode = (data[1] >> 3) & 3;
    FillJob(session->CommJob);
    session->InitSession();
    session->PrepareConnection();
    CommLink.tickPauseMs = 0;
    int ticks = 0;
    while (session->OnTimerTick() >= 0) {
        CommLink.tickPauseMs = 0;
        if (session->IsConnectConfirmEnabled()) {
            session->OnConnectConfirm();
        }
        FUZZ_CHECK(++ticks < kTickLimit);
    }
    FUZZ_CHECK(session->IsFinished());
    FUZZ_CHECK(fakeline::Opens() == fakeline::Closes());

    const CommJobData& job = session->CommJob;
    for (const fakeline::Bytes& w : fakeline::Written()) {
        if (!w.empty() && w[0] == linkframe::kStart) {
            CheckFrame(w, modem, job);
        } else {
            FUZZ_CHECK(modem);
            CheckModemCommand(w);
        }
    }
    FUZZ_CHECK(job.Result == kCommSuccess || std::strlen(CommResultText(job.Result)) > 0);
    FUZZ_CHECK(job.RecordIndex >= 0 && job.RecordIndex <= CommJobData::kRecordSlots);
    FUZZ_CHECK(job.HistoryPages >= 0 && job.HistoryPages <= CommJobData::kPages);
    FUZZ_CHECK(job.ErrorLogPages >= 0 && job.ErrorLogPages <= CommJobData::kPages);
    FUZZ_CHECK(job.SensorIndex >= 0 && job.SensorIndex <= CommJobData::kSensorEntries);
    return 0;
}
