// The frame exchanges of the operations, one tick per call, while the session is in states 10 to 90.
#include "core/DebugLog.h"
#include "link/CommSession.h"
#include "link/LinkState.h"
#include "platform/text/Text.h"

#include <cstring>
#include <thread>

// ---- answers ----

void CommSession::StartExchange(int (CommSession::*builder)()) {
    // The result starts as success, so later steps only ever overwrite it with a failure.
    CommJob.Result = kCommSuccess;
    SendBuilt(builder);
    // Every sequence awaits the answer to its opening frame in state 11.
    GoTo(11);
}

void CommSession::Expect(std::initializer_list<Reply> replies, OnDscr dscr) {
    // Any result other than 1 means no frame came this tick and is handed to NoAnswer.
    if (RecvFrame(CommJob.PortNo) != 1) {
        NoAnswer();
        return;
    }
    Answer(replies, dscr);
}

void CommSession::Answer(std::initializer_list<Reply> replies, OnDscr dscr) {
    const std::uint8_t* frame = CommLink.rxBuf.data();
    // Replies are tried in list order and only the first whose word the frame holds runs.
    for (const Reply& reply : replies) {
        if (linkframe::FrameHasWord(frame, CommLink.rxLen, reply.word)) {
            reply.then();
            return;
        }
    }
    // A frame matching no reply is a peer disconnect when it holds DSCR, and a missing answer
    // otherwise.
    if (linkframe::FrameHasWord(frame, CommLink.rxLen, "DSCR")) {
        PeerDisconnected(dscr);
    } else {
        NoAnswer();
    }
}

bool CommSession::AwaitAck(Refusals refusals, int modemNext, OnDscr dscr) {
    bool acked = false;
    // The acknowledgement only sets a local flag so the caller picks the next state; a refusal or
    // INFO changes the state itself, and AwaitAck then returns false, as it does after DSCR or no
    // answer.
    const Reply ack{"ANSE_", [&acked] { acked = true; }};
    const Reply refused{"ANSE2", [this, modemNext] { RefusedOrInfo(true, modemNext); }};
    const Reply info{"INFO", [this, modemNext] { RefusedOrInfo(false, modemNext); }};
    switch (refusals) {
        case Refusals::None:
            Expect({ack}, dscr);
            break;
        case Refusals::Auth:
            Expect({ack, refused}, dscr);
            break;
        case Refusals::AuthOrInfo:
            Expect({ack, refused, info}, dscr);
            break;
    }
    return acked;
}

// ANSE2 (the terminal refused our identification) or INFO ends the exchange with its result; on the modem
// line END_ goes first and the disconnect handshake follows in `modemNext`.
void CommSession::RefusedOrInfo(bool auth, int modemNext) {
    CommJob.Result = auth ? kCommAuthError : kCommInfoReceived;
    if (!Modem()) {
        // On the direct line a refusal ends at state 96 and INFO at state 97, without END_.
        GoTo(auth ? 96 : 97);
        return;
    }
    SendBuilt(&CommSession::BuildEndFrame);
    GoTo(modemNext);
}

void CommSession::PeerDisconnected(OnDscr dscr) {
    AnswerDscr();
    // OnDscr::Close takes the peer's disconnect as a normal end and keeps the result; the other
    // choices set a transmission error, and only Fail goes to 98 instead of 99.
    if (dscr != OnDscr::Close) {
        CommJob.Result = kCommTransmissionError;
    }
    GoTo(dscr == OnDscr::Fail ? 98 : 99);
}

// ---- closing ----

void CommSession::EndExchange(int modemNext) {
    // On the direct line the exchange ends at once; on the modem line END_ opens the closing
    // handshake.
    if (!Modem()) {
        GoTo(99);
        return;
    }
    SendBuilt(&CommSession::BuildEndFrame);
    GoTo(modemNext);
}

void CommSession::AnswerEnd(int modemNext) {
    // The terminal's END_ is acknowledged on either line; only the modem line goes on to send
    // DSCR.
    SendBuilt(&CommSession::BuildAnseFrame);
    if (!Modem()) {
        GoTo(99);
        return;
    }
    SendDisconnect(modemNext);
}

void CommSession::SendDisconnect(int next) {
    SendBuilt(&CommSession::BuildDscrFrame);
    GoTo(next);
}

void CommSession::CloseHandshake(int endSent, OnDscr dscr, bool stepOnDsca) {
    // Callers use the states endSent and endSent + 1: the first awaits the ANSE to our END_ and
    // then sends DSCR, the second awaits DSCA. Example: the registration read sends END_ into 14,
    // gets ANSE, sends DSCR, and moves to 15 to await DSCA.
    if (CommState() == endSent) {
        if (AwaitAck(Refusals::None, 0, dscr)) {
            SendDisconnect(endSent + 1);
        }
    } else {
        AwaitDisconnectAck(stepOnDsca);
    }
}

// "DSCA" ends the exchange; a "DSCR" that crossed our own is answered and ends it as well.
void CommSession::AwaitDisconnectAck(bool stepOnDsca) {
    Expect({{"DSCA",
             [this, stepOnDsca] {
                 // The single commands pass true, giving the modem line the progress step the
                 // direct line takes in state 11.
                 if (stepOnDsca) {
                     Step();
                 }
                 GoTo(99);
             }}},
           OnDscr::Close);
}

// ---- registration data ----

int CommSession::RunRegDataSequence() {
    if (CommJob.Operation == kCommRegRead) {
        RegReadStep();
    } else {
        RegWriteStep();
    }
    // Always 1, whichever way the exchange went; the outcome is in CommJob.Result.
    return 1;
}

void CommSession::RegReadStep() {
    switch (CommState()) {
        case 10:
            StartExchange(&CommSession::BuildXrdtFrame);
            break;
        case 11:
            // After a refusal on the modem line state 14 awaits the ANSE to our END_; a DSCR here
            // sets a transmission error but ends at 99.
            if (AwaitAck(Refusals::AuthOrInfo, 14, OnDscr::FailClosing)) {
                GoTo(12);
            }
            break;
        case 12:
            // Each XRCD is stored and acknowledged while the state stays 12; XRED ends the
            // records.
            Expect({{"XRED",
                     [this] {
                         SendBuilt(&CommSession::BuildAnseFrame);
                         // The progress bar is filled up to the expected count when fewer records
                         // came: with RecordCount 5 and three stored, two steps are added.
                         for (int i = progressCounter_; i < CommJob.RecordCount; ++i) {
                             Step();
                         }
                         // Records past the slots were acknowledged but dropped, so the read fails
                         // even though the terminal finished.
                         if (overflow_) {
                             CommJob.Result = kCommTransmissionError;
                         }
                         GoTo(Modem() ? 13 : 99);
                     }},
                    {"XRCD", [this] {
                         StoreRecord();
                         SendBuilt(&CommSession::BuildAnseFrame);
                     }}});
            break;
        case 13:
            Expect({{"END_", [this] { AnswerEnd(15); }}});
            break;
        case 14:
        case 15:
            CloseHandshake(14, OnDscr::Fail);
            break;
        default:
            break;
    }
}

void CommSession::RegWriteStep() {
    switch (CommState()) {
        case 10:
            StartExchange(&CommSession::BuildXwdtFrame);
            break;
        case 11:
            // While records remain, each acknowledgement sends the next one and the state stays
            // 11; the acknowledgement that finds none left sends XWED. Example: with two records,
            // XWDT's ANSE sends the first, its ANSE the second, and the third ANSE sends XWED.
            if (AwaitAck(Refusals::AuthOrInfo, 13) && !SendNextRecord()) {
                SendBuilt(&CommSession::BuildXwedFrame);
                GoTo(12);
            }
            break;
        case 12:
            // The acknowledged XWED ends the exchange: END_ and state 13 on the modem line, 99 on
            // the direct line.
            if (AwaitAck()) {
                EndExchange(13);
            }
            break;
        case 13:
        case 14:
            CloseHandshake(13, OnDscr::Fail);
            break;
        default:
            break;
    }
}

void CommSession::StoreRecord() {
    const std::uint8_t* record = RxData();
    // A terminal that missed our ANSE sends the same record again with its re-send counter set: it is
    // acknowledged again, not stored twice.
    const bool resent = CommLink.rxBuf[linkframe::kResendByte] != 0;
    // Only the last stored record is compared; a re-sent frame that differs from it, or one
    // arriving before any record was stored, is stored as new.
    if (resent && CommJob.RecordIndex > 0 &&
        std::memcmp(CommJob.Records[static_cast<std::size_t>(CommJob.RecordIndex - 1)].data(), record,
                    linkframe::kRecordLength) == 0) {
        return;
    }
    // RecordIndex counts stored records and is also the next free slot, so a full table drops the
    // record.
    if (CommJob.RecordIndex >= CommJobData::kRecordSlots) {
        overflow_ = true;  // acknowledged so the terminal can finish, but the read is not a success
        return;
    }
    auto& slot = CommJob.Records[static_cast<std::size_t>(CommJob.RecordIndex)];
    std::memcpy(slot.data(), record, linkframe::kRecordLength);
    ShowText(kCtlProgress2, text::StrPrintf("TBLNO:%s 受信／%d件受信中", TableKey(slot.data()).c_str(),
                                            CommJob.RecordIndex + 1));
    ++CommJob.RecordIndex;
    Step();
    ++progressCounter_;
}

bool CommSession::SendNextRecord() {
    // RecordCount counts the records still to send; RecordIndex is the next slot to look at.
    if (CommJob.RecordCount <= 0) {
        return false;
    }
    // A slot whose first byte is zero is empty and skipped: with slots 0 and 2 filled and the
    // index at 1, slot 2 is sent next.
    while (CommJob.RecordIndex < CommJobData::kRecordSlots &&
           CommJob.Records[static_cast<std::size_t>(CommJob.RecordIndex)][0] == 0) {
        ++CommJob.RecordIndex;
    }
    if (CommJob.RecordIndex >= CommJobData::kRecordSlots) {
        // With no filled slot left the count is cleared, so later calls return false at once.
        CommJob.RecordCount = 0;
        return false;
    }
    const auto& slot = CommJob.Records[static_cast<std::size_t>(CommJob.RecordIndex)];
    const int length =
        BuildFrame("XWCD", std::span<const std::uint8_t>(slot.data(), linkframe::kRecordLength));
    ShowText(kCtlProgress2, text::StrPrintf("TBLNO:%s 送信中", TableKey(slot.data()).c_str()));
    ++CommJob.RecordIndex;
    Send(length);
    --CommJob.RecordCount;
    ++progressCounter_;
    Step();
    return true;
}

// ---- single commands: forced start and release, clock setting ----

int CommSession::RunForcedSequence() {
    RunSingleCommand(CommJob.Operation == kCommForcedRelease ? "強制解除コマンド送信中・・・"
                                                             : "強制開始コマンド送信中・・・",
                     &CommSession::BuildForcedFrame, Refusals::Auth);
    return 1;
}

int CommSession::RunTimeSetSequence() {
    WriteDebugLog("STS:%d", 1, CommState());
    // The clock setting knows no refusal: an ANSE2 runs the countdown like a missing answer.
    RunSingleCommand("時刻設定コマンド送信中・・・", &CommSession::BuildSttmFrame, Refusals::None);
    return 1;
}

// Each single command runs the same way: state 10 sends it, state 11 awaits the ANSE and ends the
// exchange, and states 12 and 13 close the modem line.
void CommSession::RunSingleCommand(const char* sending, int (CommSession::*builder)(), Refusals refusals) {
    switch (CommState()) {
        case 10:
            ShowText(kCtlProgress2, sending);
            StartExchange(builder);
            Step();
            break;
        case 11:
            if (AwaitAck(refusals, 12)) {
                // The direct line takes its progress step here; the modem line takes it when DSCA
                // arrives.
                if (!Modem()) {
                    Step();
                }
                EndExchange(12);
            }
            break;
        case 12:
        case 13:
            CloseHandshake(12, OnDscr::Close, true);
            break;
        default:
            break;
    }
}

// ---- control output ----

int CommSession::RunControlOutputSequence() {
    switch (CommState()) {
        case 10:
            StartExchange(&CommSession::BuildRcorFrame);
            ShowText(kCtlProgress2, "制御出力コマンド送信中・・・");
            Step();
            break;
        case 11:
            if (AwaitAck(Refusals::Auth, 13)) {
                // The terminal reports the outputs' state in a frame of its own; nothing is sent meanwhile.
                PrepareSend(CommJob.PortNo, 20);
                GoTo(12);
            }
            break;
        case 12:
            Expect({{"RSOR", [this] {
                         Step();
                         std::memcpy(CommJob.ControlOutput.data(), RxData(), linkframe::kRecordLength);
                         SendBuilt(&CommSession::BuildAnseFrame);
                         if (!Modem()) {
                             GoTo(99);
                         } else {
                             // The modem line pauses briefly after the ANSE before state 14
                             // listens for the terminal's END_.
                             std::this_thread::sleep_for(std::chrono::milliseconds(Scaled(200)));
                             GoTo(14);
                         }
                     }}});
            break;
        case 14:
            // A terminal with nothing more to say is sent our END_.
            if (RecvFrame(CommJob.PortNo) != 1) {
                SendBuilt(&CommSession::BuildEndFrame);
                GoTo(13);
                break;
            }
            Answer({{"END_", [this] { AnswerEnd(15); }}}, OnDscr::Close);
            break;
        // After a refusal in state 11, our END_ is answered here by ANSE, which leads on to DSCR
        // and state 15.
        case 13:
            // Our END_ may cross the terminal's own.
            Expect({{"END_", [this] { AnswerEnd(15); }}, {"ANSE_", [this] { SendDisconnect(15); }}},
                   OnDscr::Close);
            break;
        case 15:
            AwaitDisconnectAck();
            break;
        default:
            break;
    }
    return 1;
}

// ---- sensor block and release ----

int CommSession::RunSensorBlockSequence() {
    // No opening frame is sent: state 10 sends the first entry. Entries alternate between 13,
    // which sends, and 12, which awaits the ANSE. Example: two entries go 10, 12, 13, 12, 13, and
    // then the exchange ends; an empty list ends it at once with success.
    switch (CommState()) {
        case 10:
            CommJob.Result = kCommSuccess;
            [[fallthrough]];
        case 13:
            if (SendNextSensor()) {
                GoTo(12);
            } else {
                EndExchange(14);
            }
            break;
        case 12:
            if (AwaitAck(Refusals::Auth, 14)) {
                GoTo(13);
            }
            break;
        case 14:
        case 15:
            CloseHandshake(14);
            break;
        default:
            break;
    }
    return 1;
}

bool CommSession::SendNextSensor() {
    if (CommJob.SensorCount <= 0) {
        return false;
    }
    ShowText(kCtlProgress2, CommJob.Operation == kCommSensorRelease ? "センサ閉塞解除コマンド送信中・・・"
                                                                    : "センサ閉塞コマンド送信中・・・");
    // As with records, an entry whose first byte is zero is empty and skipped.
    while (CommJob.SensorIndex < CommJobData::kSensorEntries &&
           CommJob.SensorEntries[static_cast<std::size_t>(CommJob.SensorIndex)][0] == 0) {
        ++CommJob.SensorIndex;
    }
    if (CommJob.SensorIndex >= CommJobData::kSensorEntries) {
        // No filled entry left: the count is cleared so the next call ends the exchange.
        CommJob.SensorCount = 0;
        return false;
    }
    const auto& entry = CommJob.SensorEntries[static_cast<std::size_t>(CommJob.SensorIndex)];
    const int length = BuildFrame(CommJob.Operation == kCommSensorRelease ? "RCRM" : "RCSM",
                                  std::span<const std::uint8_t>(entry.data(), linkframe::kSensorEntryLength));
    ++CommJob.SensorIndex;
    --CommJob.SensorCount;
    Step();
    Send(length);
    return true;
}

// ---- history and error-log pages ----

void CommSession::StorePage(CommJobData::Slot* pages, int& count) {
    // A page past kPages is not stored, yet TakePage still acknowledges it, so the terminal can
    // finish.
    if (count >= CommJobData::kPages) {
        overflow_ = true;  // no room: acknowledged, but the read is reported as failed
        CommJob.Result = kCommTransmissionError;
        return;
    }
    std::memcpy(pages[count].data(), RxData(), linkframe::kPageLength);
    ++count;
}

void CommSession::ShowPageProgress(int total) {
    Step();
    ++pageCounter_;
    ShowText(kCtlProgress2, text::StrPrintf("%d／%d 取得中", pageCounter_, total));
}

// A page of a history or error-log read is stored and acknowledged; the first two data bytes of every page
// are the page total, and the first page sets the progress range from them.
void CommSession::TakePage(CommJobData::Slot* pages, int& count, bool first, int next) {
    const std::uint8_t* data = RxData();
    // The total is big-endian: the bytes 0x01 0x2C give 300 pages.
    const int total = (data[0] << 8) | data[1];
    if (first) {
        // Only the first page resets the range; later pages' totals are only shown in the text.
        SetProgressRange(total);
        progressCounter_ = 0;
    }
    StorePage(pages, count);
    ShowPageProgress(total);
    SendBuilt(&CommSession::BuildAnseFrame);
    GoTo(next);
}

int CommSession::RunHistorySequence() {
    switch (CommState()) {
        case 10:
            StartExchange(&CommSession::BuildLgdrFrame);
            ShowText(kCtlProgress2, "発信履歴取得コマンド送信中・・・");
            break;
        case 11:
            if (AwaitAck(Refusals::AuthOrInfo, 14)) {
                GoTo(12);
            }
            break;
        case 12:
        case 13:
            Expect({{"END_", [this] { AnswerEnd(15); }},
                    {"LGDA", [this] {
                         // Only state 12 marks the first page; TakePage then moves to 13, so later
                         // pages keep the range.
                         TakePage(CommJob.HistoryBuf.data(), CommJob.HistoryPages, CommState() == 12, 13);
                     }}});
            break;
        case 14:
        case 15:
            CloseHandshake(14);
            break;
        default:
            break;
    }
    return 1;
}

int CommSession::RunErrorLogSequence() {
    // Builds the LGNA reply, with first true for the page awaited in state 11 and false for the
    // pages of state 12.
    const auto page = [this](bool first) {
        return Reply{"LGNA", [this, first] {
                         TakePage(CommJob.ErrorLogBuf.data(), CommJob.ErrorLogPages, first, 12);
                     }};
    };
    const Reply end{"END_", [this] { AnswerEnd(14); }};
    switch (CommState()) {
        case 10:
            // Cleared on every start, so a new read waits for the acknowledgement again.
            logAckSeen_ = false;
            StartExchange(&CommSession::BuildLgnrFrame);
            ShowText(kCtlProgress2, "エラーログ取得コマンド送信中・・・");
            break;
        case 11:
            // Once the request was acknowledged, a first page (or END_) that comes a tick late is still
            // taken: asking again while the terminal sends would only start the pages over.
            if (!logAckSeen_) {
                if (!AwaitAck(Refusals::Auth, 13)) {
                    break;
                }
                // The first page follows the acknowledgement at once: read it on the same tick.
                logAckSeen_ = true;
            }
            Expect({page(true), end});
            break;
        case 12:
            Expect({end, page(false)});
            break;
        case 13:
        case 14:
            CloseHandshake(13);
            break;
        default:
            break;
    }
    return 1;
}
