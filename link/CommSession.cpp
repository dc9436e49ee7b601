#include "link/CommSession.h"

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "db/TermList.h"
#include "link/DialNumber.h"
#include "link/Ers.h"
#include "link/LinkState.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kReplyTicks = 40;
constexpr int kResendFlag = 255;
constexpr int kQueueSize = 4096;

// [COMBPS] Bps 1..9 -> the rate digit of the modem configuration word; anything else 38400 (digit A).
SerialConfigWord ModemWord(int bps) {
    constexpr std::uint32_t kDigits[] = {0x7, 0x8, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    const std::uint32_t digit = (bps >= 1 && bps <= 9) ? kDigits[bps - 1] : 0xA;
    return kErsModemWordBase | digit;
}

std::span<const std::uint8_t> Bytes(const void* p, std::size_t n) {
    return {static_cast<const std::uint8_t*>(p), n};
}

bool SlotUsed(const CommJobData::Slot& slot) {
    return slot[0] != 0;
}

}  // namespace

CommSession::CommSession() = default;

CommSession::~CommSession() {
    // A session deleted while its line is still open (the owner closed early) must not leave the port held.
    if (lineOpened_) {
        ERS_Close(CommJob.PortNo);
    }
    ReleaseFtp();
}

int CommSession::Scaled(int milliseconds) const {
    const long long scaled = static_cast<long long>(milliseconds) * timeScale_ / 100;
    return milliseconds > 0 && scaled < 1 ? 1 : static_cast<int>(scaled);
}

int CommSession::ReadTimeoutMs() const {
    // The per-byte read time-out is what lets a slow answer still count as this tick's answer; a faster
    // pace keeps a floor so that a loaded machine does not turn every late byte into a re-send.
    constexpr int kFloorMs = 25;
    return std::max(Scaled(100), std::min(100, kFloorMs));
}

void CommSession::InitSession() {
    modemConnected_ = 0;
    ShowText(kCtlDisplayId, CommJob.DisplayId);
    ShowText(kCtlTermName, CommJob.TermName);
    ShowText(kCtlDialNumber, CommJob.DialNumber);
    CommJob.PortNo = Settings.PortNo;
    CommJob.CommMode = Settings.CommMode;
    CommJob.PcMode = Settings.PcMode;
    CommJob.Result = kCommTransmissionError;
    // TERM_ID (8), TENANTO_ID (4) and the access code (4), each cut or filled with "_" to its width.
    const auto put = [this](std::size_t at, std::size_t width, const std::string& value) {
        for (std::size_t i = 0; i < width; ++i) {
            CommJob.IdArea[at + i] = i < value.size() ? static_cast<std::uint8_t>(value[i]) : '_';
        }
    };
    put(0, 8, CurrentTerminal.TERM_ID);
    put(8, 4, CurrentTerminal.TENANTO_ID);
    put(12, 4, Settings.Code);
    peerDisconnect_ = 0;
    SetConnectConfirm(false);
}

void CommSession::SetConnectConfirm(bool enabled) {
    connectConfirmEnabled_ = enabled;
    ConnectConfirmEnabled(enabled);
}

void CommSession::SetProgressRange(int max) {
    progressMax_ = max;
    progressPos_ = 0;
    ProgressChanged(progressPos_, progressMax_);
}

void CommSession::Step() {
    // The bar wraps to 0 past its maximum, as a stepping progress bar does.
    progressPos_ = progressPos_ + 1 > progressMax_ ? 0 : progressPos_ + 1;
    ProgressChanged(progressPos_, progressMax_);
}

void CommSession::EndWithoutLine(int result) {
    CommJob.Result = result;
    resultFinal_ = true;
    commState_ = 110;
}

void CommSession::PrepareConnection() {
    const bool lan = CommJob.CommMode != 0 && (CommJob.PcMode == 2 || CommJob.PcMode == 3);
    if (CommJob.CommMode == 0) {
        commState_ = 0;
        CommLink.commMode = 0;
        CommLink.tickPauseMs = Scaled(500);
        CommJob.ModemCmd1 = Settings.Cmd01;
        CommJob.ModemCmd2 = Settings.Cmd02;
        ShowText(kCtlCommForm, "リモート");
        ShowText(kCtlDialLabel, "電話番号");
        // The number goes to the modem after "ATD": one that could change the command never reaches the port.
        const auto dial = ModemDialString(CommJob.DialNumber);
        if (!dial) {
            ShowText(kCtlProgress2, "電話番号が正しくありません");
            EndWithoutLine(kCommBadDialNumber);
        } else {
            dialString_ = *dial;
            lineOpened_ = ERS_Open(CommJob.PortNo, kQueueSize, kQueueSize) == 0;
            ERS_SetCommMode(CommJob.PortNo, ModemWord(Settings.Bps));
            ERS_SetReadTimeout(CommJob.PortNo, ReadTimeoutMs());
        }
    } else if (lan) {
        commState_ = 1000;
        CommLink.commMode = 1;
        CommJob.FtpPort = static_cast<std::uint16_t>(Settings.FtpPortno);
        CommJob.FtpUser = Settings.FtpLoginname;
        CommJob.FtpPassword = Settings.FtpPassword;
        ShowText(kCtlCommForm, "ローカル（ＦＴＰ）");
        ShowText(kCtlProgress1, "通信中・・・");
        ShowText(kCtlDialLabel, "IPｱﾄﾞﾚｽ");
        ShowText(kCtlDialNumber, text::StrPrintf("%s:%d", CommJob.FtpServer.c_str(), CommJob.FtpPort));
        CommJob.RemoteFile = "WD318_SET.dat";
        CommJob.LocalFile = AppFolder + CommJob.RemoteFile;
        ShowText(kCtlProgress2, "インターネットセッション作成中・・・");
    } else {
        commState_ = 10;
        CommLink.commMode = 1;
        CommLink.tickPauseMs = Scaled(100);
        ShowText(kCtlCommForm, "ローカル（シリアル）");
        ShowText(kCtlProgress1, "通信中・・・");
        ShowText(kCtlDialLabel, "電話番号");
        lineOpened_ = ERS_Open(CommJob.PortNo, kQueueSize, kQueueSize) == 0;
        ERS_SetCommMode(CommJob.PortNo, kErsCableWord);
        ERS_SetReadTimeout(CommJob.PortNo, ReadTimeoutMs());
    }

    ShowText(kCtlOperation, CommOperationText(CommJob.Operation));
    switch (CommJob.Operation) {
        case kCommRegRead:
            CommJob.RecordCount = CommJobData::kReadRequestCount;
            CommJob.RecordIndex = 0;
            for (auto& slot : CommJob.Records) {
                slot.fill(0);
            }
            SetProgressRange(CommJobData::kReadRequestCount);
            break;
        case kCommRegWrite:
            CommJob.RecordCount =
                static_cast<int>(std::count_if(CommJob.Records.begin(), CommJob.Records.end(), SlotUsed));
            CommJob.RecordIndex = 0;
            SetProgressRange(CommJob.RecordCount);
            break;
        case kCommSensorBlock:
        case kCommSensorRelease:
            CommJob.SensorCount = static_cast<int>(
                std::count_if(CommJob.SensorEntries.begin(), CommJob.SensorEntries.end(), SlotUsed));
            CommJob.SensorIndex = 0;
            SetProgressRange(CommJob.SensorCount);
            break;
        case kCommHistoryRead:
            for (auto& page : CommJob.HistoryBuf) {
                page.fill(0);
            }
            CommJob.HistoryPages = 0;
            break;
        case kCommErrorLogRead:
            for (auto& page : CommJob.ErrorLogBuf) {
                page.fill(0);
            }
            CommJob.ErrorLogPages = 0;
            break;
        default:
            SetProgressRange(2);
            break;
    }
    progressCounter_ = 0;
    pageCounter_ = 0;
}

// ---- frames ----

int CommSession::BuildFrame(std::string_view word, std::span<const std::uint8_t> data,
                            std::string_view wordOverride) {
    const int length =
        linkframe::BuildFrame(CommLink.txBuf, word, Modem(), CommJob.IdArea, data, wordOverride);
    std::copy(CommLink.txBuf.begin(), CommLink.txBuf.end(), resendCopy_.begin());
    resendLength_ = length;
    CommLink.txLen = length;
    return length;
}

int CommSession::BuildXrdtFrame() {
    // The terminal mode (and in mode 0 the card operation mode) picks the request's word generation.
    const bool v3 = CommJob.PcMode == 2 || CommJob.PcMode == 3;
    const bool v2 = CommJob.PcMode == 1 || (CommJob.PcMode != 2 && CommJob.PcMode != 3 &&
                                            (CommJob.CardMode == 2 || CommJob.CardMode == 3));
    const bool read = CommJob.Operation == kCommRegRead;
    const int count = read ? CommJobData::kReadRequestCount : CommJob.RecordCount;
    std::uint8_t data[10] = {'0', '0', '0', '0', 'w', '0', '9', '9'};
    data[8] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
    data[9] = static_cast<std::uint8_t>(count & 0xFF);
    std::string word = read ? "XRDT" : "XWDT";
    if (v3) {
        word.replace(2, 2, "V3");
    } else if (v2) {
        word.replace(2, 2, "V2");
    }
    return BuildFrame(read ? "XRDT" : "XWDT", data, word);
}

int CommSession::BuildXwdtFrame() {
    return BuildXrdtFrame();
}

int CommSession::BuildForcedFrame() {
    return BuildFrame(CommJob.Operation == kCommForcedRelease ? "SESK" : "SETK", CommJob.ForcedParams);
}

int CommSession::BuildRcorFrame() {
    return BuildFrame("RCOR", Bytes(CommJob.ControlOutput.data(), linkframe::kControlOutputLength));
}

int CommSession::BuildLgdrFrame() {
    return BuildFrame("LGDR");
}
int CommSession::BuildLgnrFrame() {
    return BuildFrame("LGNR");
}
int CommSession::BuildEndFrame() {
    return BuildFrame("END_");
}
int CommSession::BuildDscaFrame() {
    return BuildFrame("DSCA");
}
int CommSession::BuildAnseFrame() {
    return BuildFrame("ANSE");
}
int CommSession::BuildDscrFrame() {
    return BuildFrame("DSCR");
}
int CommSession::BuildXwedFrame() {
    return BuildFrame("XWED");
}

int CommSession::BuildSttmFrame() {
    // YYMMDDhhmmss: the 14-digit clock text without its century.
    std::string digits = CommJob.SetTime.size() >= 14 ? CommJob.SetTime.substr(2, 12) : CommJob.SetTime;
    digits.resize(12, '0');
    return BuildFrame("STTM", Bytes(digits.data(), digits.size()));
}

void CommSession::SendFrame(const std::uint8_t* frame, int length, int resendFlag) {
    PrepareSend(CommJob.PortNo, kReplyTicks);
    if (resendFlag != kResendFlag) {
        CommLink.resendsLeft = 2;
    }
    WriteFrame(CommJob.PortNo, frame, length);
}

void CommSession::Send(int length) {
    SendFrame(CommLink.txBuf.data(), length, 0);
}

void CommSession::SendBuilt(int (CommSession::*builder)()) {
    Send((this->*builder)());
}

void CommSession::Resend() {
    --CommLink.resendsLeft;
    linkframe::MarkResend(resendCopy_.data(), resendLength_, CommLink.resendsLeft == 1 ? 1 : 2);
    std::copy(resendCopy_.begin(), resendCopy_.end(), CommLink.txBuf.begin());
    CommLink.txLen = resendLength_;
    SendFrame(CommLink.txBuf.data(), resendLength_, kResendFlag);
}

void CommSession::NoAnswer() {
    if (--CommLink.countdown > 0) {
        return;
    }
    if (CommLink.resendsLeft > 0) {
        Resend();
        return;
    }
    CommJob.Result = kCommTransmissionError;
    GoTo(98);
}

void CommSession::AnswerDscr() {
    SendBuilt(&CommSession::BuildDscaFrame);
    peerDisconnect_ = 1;
}

const std::uint8_t* CommSession::RxData() const {
    return CommLink.rxBuf.data() + linkframe::kDataAt;
}

std::string CommSession::TableKey(const std::uint8_t* record) const {
    return text::FromCp932(std::string(reinterpret_cast<const char*>(record), 4));
}

// ---- timer ----

int CommSession::OnTimerTick() {
    if (finished_) {
        return -1;
    }
    const int state = commState_;
    if (state >= 1000) {
        FtpTransferStep();
        return finished_ ? -1 : Scaled(1000);
    }
    switch (state) {
        case 0:
            ShowText(kCtlProgress1, "通信中・・・");
            ShowText(kCtlProgress2, "モデム初期化中");
            SendModemCommand("ATZ");
            CommLink.countdown = 10;
            GoTo(1);
            return Scaled(500);
        case 1:
        case 2:
        case 3:
            ReadModemReply();
            if (!ReplyHas("OK")) {
                ModemCountdown();
                return Scaled(500);
            }
            if (state == 1) {
                SendModemCommand(CommJob.ModemCmd1);
                CommLink.countdown = 10;
            } else if (state == 2) {
                SendModemCommand(CommJob.ModemCmd2);
                CommLink.countdown = 10;
            } else {
                ShowText(kCtlProgress2, "ダイヤル中・・・");
                SendModemCommand("ATD" + dialString_ + ";");
                CommLink.countdown = 30;
            }
            GoTo(state + 1);
            return Scaled(500);
        case 4:
            ReadModemReply();
            if (!ReplyHas("OK")) {
                ModemCountdown();
                return Scaled(500);
            }
            SetConnectConfirm(true);
            ShowText(kCtlProgress2, "ダイヤル中・・・モデム音が聞こえたら接続確認ボタンを押してください");
            CommLink.countdown = 240;
            GoTo(5);
            return Scaled(500);
        case 5:
            // The operator decides when the far modem answered; wait for the confirmation without limit.
            if (--CommLink.countdown <= 0) {
                CommLink.countdown = 240;
            }
            return Scaled(500);
        case 6:
            SendModemCommand("ATO0");
            CommLink.countdown = 120;
            GoTo(7);
            return Scaled(500);
        case 7:
            ReadModemReply();
            if (ReplyHas("CONNECT")) {
                ShowText(kCtlProgress2, "CONNECT");
                modemConnected_ = 1;
                GoTo(10);
            } else if (ReplyHas("NO CARR")) {
                ShowText(kCtlProgress2, "回線接続異常");
                CommJob.Result = kCommLineError;
                GoTo(95);
            } else {
                ModemCountdown();
            }
            return Scaled(500);
        case 95:
            resultFinal_ = true;
            ShowText(kCtlProgress2, "切断中");
            GoTo(100);
            return Scaled(2000);
        case 96:
        case 97:
        case 98:
        case 99:
            resultFinal_ = true;
            ShowText(kCtlProgress2, "切断中");
            GoTo(Modem() ? 100 : 110);
            return Scaled(2000);
        case 100:
        case 101:
        case 102:
            ModemHangup();
            return Scaled(500);
        case 110:
            FinishSession();
            return -1;
        default:
            break;
    }
    if (state >= 10 && state <= 90) {
        Sequence sequence = nullptr;
        switch (CommJob.Operation) {
            case kCommRegRead:
            case kCommRegWrite:
                sequence = &CommSession::RunRegDataSequence;
                break;
            case kCommForcedStart:
            case kCommForcedRelease:
                sequence = &CommSession::RunForcedSequence;
                break;
            case kCommControlOutput:
                sequence = &CommSession::RunControlOutputSequence;
                break;
            case kCommSensorBlock:
            case kCommSensorRelease:
                sequence = &CommSession::RunSensorBlockSequence;
                break;
            case kCommHistoryRead:
                sequence = &CommSession::RunHistorySequence;
                break;
            case kCommTimeSet:
                sequence = &CommSession::RunTimeSetSequence;
                break;
            case kCommErrorLogRead:
                sequence = &CommSession::RunErrorLogSequence;
                break;
            default:
                // No sequence for an unknown operation: close the line instead of waiting for ever.
                GoTo(98);
                break;
        }
        if (sequence != nullptr) {
            (this->*sequence)();
        }
        return Scaled(100);
    }
    // A state no table knows (cannot be reached): close rather than stall.
    GoTo(Modem() ? 100 : 110);
    return Scaled(100);
}

void CommSession::OnConnectConfirm() {
    if (!connectConfirmEnabled_ || finished_) {
        return;
    }
    commState_ = 6;
    SetConnectConfirm(false);
    ShowText(kCtlProgress2, "CONNECT中・・・");
}

void CommSession::OnCancel() {
    if (finished_) {
        return;
    }
    // Once the exchange has reached its closing states its result is final: the operator may still hurry
    // the hang-up, but a write that went through is not reported as cancelled.
    const bool closing = (commState_ >= 95 && commState_ < 1000) || commState_ >= 1100;
    if (!resultFinal_ && !closing) {
        CommJob.Result = kCommUserCancel;
    }
    cancelEnabled_ = false;
    CancelEnabled(false);
    if (Modem()) {
        if (commState_ < 100) {
            commState_ = 100;
        }
        return;
    }
    FinishSession();
}

// ---- modem ----

void CommSession::SendModemCommand(const std::string& command) {
    ERS_Purge(CommJob.PortNo);
    std::string line = command;
    if (command != "+++") {
        line += "\x0A\x0D";
    }
    ERS_Write(CommJob.PortNo, line.data(), static_cast<int>(line.size()));
}

void CommSession::ReadModemReply() {
    CommLink.rxBuf.fill(0);
    CommLink.rxLen = 0;
    int emptyReads = 0;
    const int room = static_cast<int>(CommLink.rxBuf.size()) - 1;  // always zero-terminated
    for (;;) {
        std::uint8_t byte = 0;
        if (ERS_Read(CommJob.PortNo, &byte, 1) != 1) {
            if (CommLink.rxLen > 0 || ++emptyReads >= 3) {
                return;
            }
            continue;
        }
        // A reply that fills the buffer ends the read: a modem that keeps talking must not hold the UI
        // thread.
        CommLink.rxBuf[static_cast<std::size_t>(CommLink.rxLen++)] = byte;
        if (CommLink.rxLen >= room) {
            return;
        }
    }
}

bool CommSession::ReplyHas(const char* text) const {
    // Searched as text up to the first zero byte, as the modem's reply is.
    return std::strstr(reinterpret_cast<const char*>(CommLink.rxBuf.data()), text) != nullptr;
}

void CommSession::ModemCountdown() {
    if (--CommLink.countdown > 0) {
        return;
    }
    ShowText(kCtlProgress2, "モデム初期化異常");
    CommJob.Result = kCommModemError;
    GoTo(95);
}

void CommSession::ModemHangup() {
    if (!Modem()) {
        GoTo(110);
        return;
    }
    switch (commState_) {
        case 100:
            if (modemConnected_ == 1 || peerDisconnect_ == 1) {
                // The modem is on line: back to command mode first.
                SendModemCommand("+++");
                CommLink.countdown = 6;
                GoTo(101);
            } else {
                SendModemCommand("ATZ");
                CommLink.countdown = 6;
                GoTo(102);
            }
            break;
        case 101:
            ReadModemReply();
            if (ReplyHas("OK")) {
                SendModemCommand("ATZ");
                CommLink.countdown = 6;
                GoTo(102);
            } else if (--CommLink.countdown <= 0) {
                GoTo(110);
            }
            break;
        case 102:
            ReadModemReply();
            if (ReplyHas("OK") || --CommLink.countdown <= 0) {
                GoTo(110);
            }
            break;
        default:
            GoTo(110);
            break;
    }
}

void CommSession::FinishSession() {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (commState_ >= 1000 || (CommJob.CommMode != 0 && (CommJob.PcMode == 2 || CommJob.PcMode == 3))) {
        ReleaseFtp();
    } else if (lineOpened_) {
        ERS_Close(CommJob.PortNo);
        lineOpened_ = false;
    }
    SetConnectConfirm(false);
    SessionFinished();
}
