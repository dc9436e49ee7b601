#include "cards/CCardReaderTh.h"

#include <chrono>
#include <span>
#include <thread>

#include "core/AppState.h"
#include "platform/ui/Window.h"
#include "readerlib/Quoril.h"
#include "readerlib/ResultCodes.h"
#include "regdata/CardHex.h"

CCardReaderTh* CardReaderThread = nullptr;

namespace {

// Reply of one polling: status, card count, IDm (8), PMm (8) and room for the request data.
constexpr std::size_t kPollReplySize = 4096;

}  // namespace

CCardReaderTh::CCardReaderTh() {
    MapThreadMessage(WM_READER_TICK, [this](ui::WParam, ui::LParam) {
        tickPending_ = false;
        OnReaderTick();
    });
    MapThreadMessage(WM_READER_START, [this](ui::WParam window, ui::LParam) { OnReaderStart(window); });
    MapThreadMessage(WM_READER_STOP, [this](ui::WParam, ui::LParam) { OnReaderStop(); });
}

bool CCardReaderTh::InitInstance() {
    tickWnd_ = std::make_unique<CTimerWnd>();
    tickWnd_->CreateTickWindow([this](unsigned id, unsigned ms) { return SetTimer(id, ms); },
                               [this](unsigned id) { return KillTimer(id); });
    return true;
}

void CCardReaderTh::Shutdown() {
    stopping_ = true;
    RwIF_Stop();
    PostQuitMessage();
}

// A reader still held (no screen detached before the end) is let go here, so that no other reader user
// waits for this process to end.
int CCardReaderTh::ExitInstance() {
    if (readerHeld_) {
        RwIF_Close();
        SetHeld(false);
    }
    if (tickWnd_ != nullptr)
        tickWnd_->DestroyWindow();
    tickWnd_.reset();
    return 0;
}

// Each expiry comes back as one thread message, queued behind any start or stop already waiting; a poll that
// runs long never piles up ticks.
void CCardReaderTh::OnTimer(unsigned id) {
    if (id != CTimerWnd::kTimerId || tickPending_)
        return;
    tickPending_ = PostThreadMessage(WM_READER_TICK);
}

void CCardReaderTh::OnReaderStart(ui::WParam window) {
    SetState(OpenRequested);
    notifyWnd_ = window;
    if (tickWnd_ != nullptr)
        tickWnd_->StartTimer(kTickMilliseconds);
}

void CCardReaderTh::OnReaderStop() {
    SetState(Idle);
    if (readerHeld_) {
        Nm_CarrierCtl(0);
        RwIF_Close();
        SetHeld(false);
    }
    if (tickWnd_ != nullptr)
        tickWnd_->StopTimer();
}

void CCardReaderTh::OnReaderTick() {
    if (Stopping())
        return;
    if (state_ == OpenRequested)
        OpenReader();
    else if (state_ == Polling)
        Poll();
}

void CCardReaderTh::OpenReader() {
    const std::uint32_t opened = RwIF_Open(kUsbPort, 0, 0);
    if (opened == quoril::kOk)
        SetHeld(true);
    if (opened == quoril::kOk && Nm_RwReset() == quoril::kCardOk && Nm_CarrierCtl(1) == quoril::kCardOk) {
        Nm_RwChgIcRcvTmo(200);
        SetState(Polling);
        ui::PostMessage(notifyWnd_, WM_READER_STATUS, 0, 0);
        return;
    }
    // A reader opened above stays held until the next stop closes it.
    SetState(Idle);
    ui::PostMessage(notifyWnd_, WM_READER_STATUS, 1, 0);
}

// A reader that is gone from the USB list (pulled out, or dropped by the USB library after an answer it
// could not take) is shown as not connected; it stays held until the next stop closes it, and a later start
// opens it anew.
void CCardReaderTh::Poll() {
    readBuffer_.fill(0);
    current_ = CardReadRecord{};
    PollFeliCa();
    PollTypeA();
    if (Stopping() || RwIF_RwActiveChk() != 0)
        return;
    SetState(Idle);
    ui::PostMessage(notifyWnd_, WM_READER_STATUS, 1, 0);
}

void CCardReaderTh::PollFeliCa() {
    if (Nm_CardInfoSet(3, 5) != quoril::kCardOk)
        return;
    bool found = false;
    std::array<std::uint8_t, kPollReplySize> reply{};
    if (Stopping())
        return;
    if (Nm_Polling(0xFFFF, 0, reply.data()) == quoril::kCardOk && reply[0] == 0 && reply[1] == 1) {
        current_.kind = CardReadRecord::kFeliCa;
        std::array<std::uint8_t, 9> id{};
        std::copy_n(reply.begin() + 2, 8, id.begin());
        id[8] = 0x30;
        current_.feliCaId = BytesToHex18(id);
        found = true;
    }

    reply.fill(0);
    if (Stopping())
        return;
    const std::uint16_t systemCode = Settings.SysCode;
    if (Nm_Polling(systemCode, 0, reply.data()) == quoril::kCardOk && reply[0] == 0 && reply[1] == 1) {
        const std::uint16_t service = Settings.SvcCode1;
        blockRequest_.length = 6;
        blockRequest_.list.fill(0);
        const std::array<std::uint8_t, 6> list{0x01,
                                               static_cast<std::uint8_t>(service & 0xFF),
                                               static_cast<std::uint8_t>(service >> 8),
                                               0x01,
                                               0x80,
                                               0x00};
        std::copy(list.begin(), list.end(), blockRequest_.list.begin());
        const std::uint32_t read =
            FeliCa_ReadWithoutEncryption(0, reply.data() + 2, blockRequest_.length, blockRequest_.list.data(),
                                         &feliCaReadLength_, readBuffer_.data());
        // Only an offset that keeps the four serial bytes inside the one block read is used; any other
        // setting reads no serial at all rather than bytes from outside the block.
        const std::int32_t offset = Settings.IdOffset;
        if (read == quoril::kCardOk && readBuffer_[8] == 0 && readBuffer_[10] == 1 && offset >= 0 &&
            offset <= kMaxIdOffset) {
            current_.kind = CardReadRecord::kFeliCa;
            current_.serialNo = BytesToHex8(std::span<const std::uint8_t, 4>(
                readBuffer_.data() + 11 + static_cast<std::size_t>(offset), 4));
            PostRecord();
            return;
        }
    }
    if (found)
        PostRecord();
}

void CCardReaderTh::PollTypeA() {
    if (Stopping() || Nm_CardInfoSet(1, 0) != quoril::kCardOk)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Stopping() || Nm_IcReqest(0) != quoril::kCardOk)
        return;
    std::uint16_t status = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, kPollReplySize> uid{};
    const std::uint32_t selected = Nm_IcSelect(&status, &length, uid.data());
    if (selected == quoril::kCardOk && status == 0 && (length == 4 || length == 7)) {
        std::array<std::uint8_t, 9> id{};
        std::copy_n(uid.begin(), length, id.begin());
        id[8] = 0x20;
        current_ = CardReadRecord{};
        current_.kind = CardReadRecord::kTypeA;
        current_.typeAId = BytesToHex18(id);
        PostRecord();
    }
    Nm_IcHalt();
}

// A copy of the record goes with the message, which owns it from then on: a window that has gone away never
// gets it, and it is freed with the message.
void CCardReaderTh::PostRecord() {
    ui::PostMessage(notifyWnd_, WM_CARD_READ, 0, std::make_unique<CardReadRecord>(current_));
}

void CCardReaderTh::SetState(int state) {
    state_ = state;
    stateSeen_ = state;
}

void CCardReaderTh::SetHeld(bool held) {
    readerHeld_ = held;
    heldSeen_ = held;
}
