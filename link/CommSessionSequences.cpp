// The frame exchanges of the operations, one tick per call, while the session is in states 10 to 90.
#include "app/core/DebugLog.h"
#include "link/CommSession.h"
#include "link/LinkState.h"
#include "platform/text/Text.h"

#include <cstring>
#include <thread>

namespace {

bool Is(std::string_view got, std::string_view word) {
    return !got.empty() && got == word;
}

}  // namespace

int CommSession::RunRegDataSequence() {
    const bool read = CommJob.Operation == kCommRegRead;
    if (read) {
        switch (CommState()) {
            case 10:
                CommJob.Result = kCommSuccess;
                SendBuilt(&CommSession::BuildXrdtFrame);
                GoTo(11);
                break;
            case 11: {
                const auto w = Await({"ANSE_", "ANSE2", "INFO", "DSCR"});
                if (Is(w, "ANSE_")) {
                    GoTo(12);
                } else if (Is(w, "ANSE2") || Is(w, "INFO")) {
                    RefusedOrInfo(Is(w, "ANSE2"), 14);
                } else if (Is(w, "DSCR")) {
                    AnswerDscr();
                    CommJob.Result = kCommTransmissionError;
                    GoTo(99);
                } else {
                    NoAnswer();
                }
                break;
            }
            case 12: {
                const auto w = Await({"XRED", "DSCR", "XRCD"});
                if (Is(w, "XRED")) {
                    SendBuilt(&CommSession::BuildAnseFrame);
                    for (int i = progressCounter_; i < CommJob.RecordCount; ++i) {
                        Step();
                    }
                    if (overflow_) {
                        CommJob.Result = kCommTransmissionError;
                    }
                    GoTo(Modem() ? 13 : 99);
                } else if (Is(w, "DSCR")) {
                    PeerDisconnected();
                } else if (Is(w, "XRCD")) {
                    StoreRecord();
                    SendBuilt(&CommSession::BuildAnseFrame);
                } else {
                    NoAnswer();
                }
                break;
            }
            case 13: {
                const auto w = Await({"END_", "DSCR"});
                if (Is(w, "END_")) {
                    SendBuilt(&CommSession::BuildAnseFrame);
                    SendBuilt(&CommSession::BuildDscrFrame);
                    GoTo(15);
                } else if (Is(w, "DSCR")) {
                    PeerDisconnected();
                } else {
                    NoAnswer();
                }
                break;
            }
            case 14:
                AwaitAckThenDisconnect(15, true);
                break;
            case 15:
                AwaitDisconnectAck();
                break;
            default:
                break;
        }
        return 1;
    }

    switch (CommState()) {
        case 10:
            CommJob.Result = kCommSuccess;
            SendBuilt(&CommSession::BuildXwdtFrame);
            GoTo(11);
            break;
        case 11: {
            const auto w = Await({"ANSE_", "ANSE2", "INFO", "DSCR"});
            if (Is(w, "ANSE_")) {
                if (!SendNextRecord()) {
                    SendBuilt(&CommSession::BuildXwedFrame);
                    GoTo(12);
                }
            } else if (Is(w, "ANSE2") || Is(w, "INFO")) {
                RefusedOrInfo(Is(w, "ANSE2"), 13);
            } else if (Is(w, "DSCR")) {
                PeerDisconnected();
            } else {
                NoAnswer();
            }
            break;
        }
        case 12:
        case 13: {
            const auto w = Await({"ANSE_", "DSCR"});
            if (Is(w, "ANSE_")) {
                if (!Modem()) {
                    GoTo(99);
                } else if (CommState() == 12) {
                    SendBuilt(&CommSession::BuildEndFrame);
                    GoTo(13);
                } else {
                    SendBuilt(&CommSession::BuildDscrFrame);
                    GoTo(14);
                }
            } else if (Is(w, "DSCR")) {
                PeerDisconnected();
            } else {
                NoAnswer();
            }
            break;
        }
        case 14:
            AwaitDisconnectAck();
            break;
        default:
            break;
    }
    return 1;
}

void CommSession::StoreRecord() {
    const std::uint8_t* record = RxData();
    // A terminal that missed our ANSE sends the same record again with its re-send counter set: it is
    // acknowledged again, not stored twice.
    const bool resent = CommLink.rxBuf[linkframe::kResendByte] != 0;
    if (resent && CommJob.RecordIndex > 0 &&
        std::memcmp(CommJob.Records[static_cast<std::size_t>(CommJob.RecordIndex - 1)].data(), record,
                    linkframe::kRecordLength) == 0) {
        return;
    }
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
    if (CommJob.RecordCount <= 0) {
        return false;
    }
    while (CommJob.RecordIndex < CommJobData::kRecordSlots &&
           CommJob.Records[static_cast<std::size_t>(CommJob.RecordIndex)][0] == 0) {
        ++CommJob.RecordIndex;
    }
    if (CommJob.RecordIndex >= CommJobData::kRecordSlots) {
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

// "ANSE_": send DSCR and go to `next`; "DSCR": answer it and close (result 0 when `dscrFails`).
void CommSession::AwaitAckThenDisconnect(int next, bool dscrFails) {
    const auto w = Await({"ANSE_", "DSCR"});
    if (Is(w, "ANSE_")) {
        SendBuilt(&CommSession::BuildDscrFrame);
        GoTo(next);
    } else if (Is(w, "DSCR")) {
        AnswerDscr();
        if (dscrFails) {
            CommJob.Result = kCommTransmissionError;
            GoTo(98);
        } else {
            GoTo(99);
        }
    } else {
        NoAnswer();
    }
}

// The last state of a modem exchange: "DSCA" ends it, a "DSCR" is answered and ends it as well.
void CommSession::AwaitDisconnectAck(bool stepOnAck) {
    const auto w = Await({"DSCA", "DSCR"});
    if (Is(w, "DSCA")) {
        if (stepOnAck) {
            Step();
        }
        GoTo(99);
    } else if (Is(w, "DSCR")) {
        AnswerDscr();
        GoTo(99);
    } else {
        NoAnswer();
    }
}

// The answer to a command frame of the forced, sensor and clock sequences; false when the tick brought none
// of the words this state knows (the countdown has then run).
bool CommSession::AwaitCommandAck(bool knowsAuth, int& outcome) {
    const auto w = knowsAuth ? Await({"ANSE_", "ANSE2", "DSCR"}) : Await({"ANSE_", "DSCR"});
    if (Is(w, "ANSE_")) {
        outcome = 1;
    } else if (Is(w, "ANSE2")) {
        outcome = 2;
    } else if (Is(w, "DSCR")) {
        PeerDisconnected();
        outcome = 0;
    } else {
        NoAnswer();
        return false;
    }
    return true;
}

void CommSession::AuthRefused(int modemNext) {
    RefusedOrInfo(true, modemNext);
}

// ANSE2 (the terminal refused our identification) or INFO ends the exchange with its result; on the modem
// line END_ goes first and the disconnect handshake follows in `modemNext`.
void CommSession::RefusedOrInfo(bool auth, int modemNext) {
    CommJob.Result = auth ? kCommAuthError : kCommInfoReceived;
    if (!Modem()) {
        GoTo(auth ? 96 : 97);
        return;
    }
    SendBuilt(&CommSession::BuildEndFrame);
    GoTo(modemNext);
}

// The terminal asked to disconnect in the middle of the exchange: acknowledged, and the operation failed.
void CommSession::PeerDisconnected() {
    AnswerDscr();
    CommJob.Result = kCommTransmissionError;
    GoTo(98);
}

int CommSession::RunForcedSequence() {
    if (CommState() != 10) {
        SingleCommandTail(true);
        return 1;
    }
    ShowText(kCtlProgress2, CommJob.Operation == kCommForcedRelease ? "強制解除コマンド送信中・・・"
                                                                    : "強制開始コマンド送信中・・・");
    CommJob.Result = kCommSuccess;
    SendBuilt(&CommSession::BuildForcedFrame);
    Step();
    GoTo(11);
    return 1;
}

// States 11 to 13 of a command the terminal only acknowledges (forced start and release, clock setting):
// the ANSE, then on the modem line END_ and the disconnect handshake.
void CommSession::SingleCommandTail(bool knowsAuth) {
    switch (CommState()) {
        case 11: {
            int outcome = 0;
            if (!AwaitCommandAck(knowsAuth, outcome) || outcome == 0) {
                break;
            }
            if (outcome == 2) {
                AuthRefused(12);
            } else if (!Modem()) {
                Step();
                GoTo(99);
            } else {
                SendBuilt(&CommSession::BuildEndFrame);
                GoTo(12);
            }
            break;
        }
        case 12:
            AwaitAckThenDisconnect(13, false);
            break;
        case 13:
            AwaitDisconnectAck(true);
            break;
        default:
            break;
    }
}

int CommSession::RunControlOutputSequence() {
    switch (CommState()) {
        case 10:
            CommJob.Result = kCommSuccess;
            SendBuilt(&CommSession::BuildRcorFrame);
            ShowText(kCtlProgress2, "制御出力コマンド送信中・・・");
            Step();
            GoTo(11);
            break;
        case 11: {
            int outcome = 0;
            if (!AwaitCommandAck(true, outcome) || outcome == 0) {
                break;
            }
            if (outcome == 2) {
                AuthRefused(13);
            } else {
                // The terminal reports the outputs' state in a frame of its own; nothing is sent meanwhile.
                PrepareSend(CommJob.PortNo, 20);
                GoTo(12);
            }
            break;
        }
        case 12: {
            const auto w = Await({"RSOR", "DSCR"});
            if (Is(w, "RSOR")) {
                Step();
                std::memcpy(CommJob.ControlOutput.data(), RxData(), linkframe::kRecordLength);
                SendBuilt(&CommSession::BuildAnseFrame);
                if (!Modem()) {
                    GoTo(99);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(Scaled(200)));
                    GoTo(14);
                }
            } else if (Is(w, "DSCR")) {
                PeerDisconnected();
            } else {
                NoAnswer();
            }
            break;
        }
        case 14: {
            if (RecvFrame(CommJob.PortNo) != 1) {
                SendBuilt(&CommSession::BuildEndFrame);
                GoTo(13);
                break;
            }
            const std::uint8_t* f = CommLink.rxBuf.data();
            if (linkframe::FrameHasWord(f, CommLink.rxLen, "END_")) {
                SendBuilt(&CommSession::BuildAnseFrame);
                SendBuilt(&CommSession::BuildDscrFrame);
                GoTo(15);
            } else if (linkframe::FrameHasWord(f, CommLink.rxLen, "DSCR")) {
                AnswerDscr();
                GoTo(99);
            } else {
                NoAnswer();
            }
            break;
        }
        case 13: {
            const auto w = Await({"END_", "ANSE_", "DSCR"});
            if (Is(w, "END_")) {
                SendBuilt(&CommSession::BuildAnseFrame);
                SendBuilt(&CommSession::BuildDscrFrame);
                GoTo(15);
            } else if (Is(w, "ANSE_")) {
                SendBuilt(&CommSession::BuildDscrFrame);
                GoTo(15);
            } else if (Is(w, "DSCR")) {
                AnswerDscr();
                GoTo(99);
            } else {
                NoAnswer();
            }
            break;
        }
        case 15:
            AwaitDisconnectAck();
            break;
        default:
            break;
    }
    return 1;
}

int CommSession::RunSensorBlockSequence() {
    switch (CommState()) {
        case 10:
            CommJob.Result = kCommSuccess;
            [[fallthrough]];
        case 13:
            if (CommJob.SensorCount > 0) {
                ShowText(kCtlProgress2, CommJob.Operation == kCommSensorRelease
                                            ? "センサ閉塞解除コマンド送信中・・・"
                                            : "センサ閉塞コマンド送信中・・・");
                while (CommJob.SensorIndex < CommJobData::kSensorEntries &&
                       CommJob.SensorEntries[static_cast<std::size_t>(CommJob.SensorIndex)][0] == 0) {
                    ++CommJob.SensorIndex;
                }
                if (CommJob.SensorIndex >= CommJobData::kSensorEntries) {
                    CommJob.SensorCount = 0;
                } else {
                    const auto& entry = CommJob.SensorEntries[static_cast<std::size_t>(CommJob.SensorIndex)];
                    const int length = BuildFrame(
                        CommJob.Operation == kCommSensorRelease ? "RCRM" : "RCSM",
                        std::span<const std::uint8_t>(entry.data(), linkframe::kSensorEntryLength));
                    ++CommJob.SensorIndex;
                    --CommJob.SensorCount;
                    Step();
                    Send(length);
                    GoTo(12);
                    break;
                }
            }
            if (!Modem()) {
                GoTo(99);
            } else {
                SendBuilt(&CommSession::BuildEndFrame);
                GoTo(14);
            }
            break;
        case 12: {
            int outcome = 0;
            if (!AwaitCommandAck(true, outcome) || outcome == 0) {
                break;
            }
            if (outcome == 2) {
                AuthRefused(14);
            } else {
                GoTo(13);
            }
            break;
        }
        case 14:
            AwaitAckThenDisconnect(15, false);
            break;
        case 15:
            AwaitDisconnectAck();
            break;
        default:
            break;
    }
    return 1;
}

void CommSession::StorePage(CommJobData::Slot* pages, int& count) {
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

// The first page of a history or error-log read: its first two data bytes are the page total.
void CommSession::FirstPage(CommJobData::Slot* pages, int& count) {
    const std::uint8_t* data = RxData();
    const int total = (data[0] << 8) | data[1];
    SetProgressRange(total);
    progressCounter_ = 0;
    StorePage(pages, count);
    ShowPageProgress(total);
}

void CommSession::NextPage(CommJobData::Slot* pages, int& count) {
    const std::uint8_t* data = RxData();
    StorePage(pages, count);
    ShowPageProgress((data[0] << 8) | data[1]);
}

// END_ after the pages, or instead of any page (the terminal holds none): acknowledged, and on the modem
// line the disconnect handshake follows.
void CommSession::PagesEnded(int modemNext) {
    SendBuilt(&CommSession::BuildAnseFrame);
    if (!Modem()) {
        GoTo(99);
        return;
    }
    SendBuilt(&CommSession::BuildDscrFrame);
    GoTo(modemNext);
}

int CommSession::RunHistorySequence() {
    switch (CommState()) {
        case 10:
            CommJob.Result = kCommSuccess;
            SendBuilt(&CommSession::BuildLgdrFrame);
            ShowText(kCtlProgress2, "発信履歴取得コマンド送信中・・・");
            GoTo(11);
            break;
        case 11: {
            const auto w = Await({"ANSE_", "ANSE2", "INFO", "DSCR"});
            if (Is(w, "ANSE_")) {
                GoTo(12);
            } else if (Is(w, "ANSE2") || Is(w, "INFO")) {
                RefusedOrInfo(Is(w, "ANSE2"), 14);
            } else if (Is(w, "DSCR")) {
                PeerDisconnected();
            } else {
                NoAnswer();
            }
            break;
        }
        case 12:
        case 13: {
            const auto w = Await({"END_", "LGDA", "DSCR"});
            if (Is(w, "END_")) {
                PagesEnded(15);
            } else if (Is(w, "LGDA")) {
                if (CommState() == 12) {
                    FirstPage(CommJob.HistoryBuf.data(), CommJob.HistoryPages);
                } else {
                    NextPage(CommJob.HistoryBuf.data(), CommJob.HistoryPages);
                }
                SendBuilt(&CommSession::BuildAnseFrame);
                GoTo(13);
            } else if (Is(w, "DSCR")) {
                PeerDisconnected();
            } else {
                NoAnswer();
            }
            break;
        }
        case 14:
            AwaitAckThenDisconnect(15, false);
            break;
        case 15:
            AwaitDisconnectAck();
            break;
        default:
            break;
    }
    return 1;
}

void CommSession::FirstErrorLogPage() {
    FirstPage(CommJob.ErrorLogBuf.data(), CommJob.ErrorLogPages);
    SendBuilt(&CommSession::BuildAnseFrame);
    GoTo(12);
}

int CommSession::RunErrorLogSequence() {
    switch (CommState()) {
        case 10:
            CommJob.Result = kCommSuccess;
            logAckSeen_ = false;
            SendBuilt(&CommSession::BuildLgnrFrame);
            ShowText(kCtlProgress2, "エラーログ取得コマンド送信中・・・");
            GoTo(11);
            break;
        case 11: {
            // Once the request was acknowledged, a first page (or END_) that comes a tick late is still
            // taken: asking again while the terminal sends would only start the pages over.
            const auto w = logAckSeen_ ? Await({"LGNA", "END_", "DSCR"}) : Await({"ANSE_", "ANSE2", "DSCR"});
            if (Is(w, "ANSE_")) {
                // The first page follows the acknowledgement at once: read it on the same tick.
                logAckSeen_ = true;
                const auto next = Await({"LGNA", "END_", "DSCR"});
                if (Is(next, "LGNA")) {
                    FirstErrorLogPage();
                } else if (Is(next, "END_")) {
                    PagesEnded(14);
                } else if (Is(next, "DSCR")) {
                    PeerDisconnected();
                } else {
                    NoAnswer();
                }
            } else if (Is(w, "LGNA")) {
                FirstErrorLogPage();
            } else if (Is(w, "END_")) {
                PagesEnded(14);
            } else if (Is(w, "ANSE2")) {
                AuthRefused(13);
            } else if (Is(w, "DSCR")) {
                PeerDisconnected();
            } else {
                NoAnswer();
            }
            break;
        }
        case 12: {
            const auto w = Await({"END_", "LGNA", "DSCR"});
            if (Is(w, "END_")) {
                PagesEnded(14);
            } else if (Is(w, "LGNA")) {
                NextPage(CommJob.ErrorLogBuf.data(), CommJob.ErrorLogPages);
                SendBuilt(&CommSession::BuildAnseFrame);
            } else if (Is(w, "DSCR")) {
                PeerDisconnected();
            } else {
                NoAnswer();
            }
            break;
        }
        case 13:
            AwaitAckThenDisconnect(14, false);
            break;
        case 14:
            AwaitDisconnectAck();
            break;
        default:
            break;
    }
    return 1;
}

int CommSession::RunTimeSetSequence() {
    WriteDebugLog("STS:%d", 1, CommState());
    if (CommState() != 10) {
        // The clock setting knows no refusal: an ANSE2 runs the countdown like a missing answer.
        SingleCommandTail(false);
        return 1;
    }
    ShowText(kCtlProgress2, "時刻設定コマンド送信中・・・");
    CommJob.Result = kCommSuccess;
    SendBuilt(&CommSession::BuildSttmFrame);
    Step();
    GoTo(11);
    return 1;
}
