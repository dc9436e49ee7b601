#include "link/CommSession.h"

// The session's set-up, its timer (which hands each state to the modem, frame sequence or FTP part) and
// its end.

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "db/TermList.h"
#include "link/DialNumber.h"
#include "link/Ers.h"
#include "link/LinkState.h"
#include "platform/text/Text.h"

#include <algorithm>

namespace {

constexpr int kQueueSize = 4096;

// [COMBPS] Bps 1..9 -> the rate digit of the modem configuration word; anything else 38400 (digit A).
SerialConfigWord ModemWord(int bps) {
    constexpr std::uint32_t kDigits[] = {0x7, 0x8, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    const std::uint32_t digit = (bps >= 1 && bps <= 9) ? kDigits[bps - 1] : 0xA;
    return kErsModemWordBase | digit;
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
        CommJob.RemoteFile = kRecordFileName;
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
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return DialStep(state);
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
