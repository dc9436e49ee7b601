// The card reader thread: the only code of the program that talks to the card reader/writer, and only through
// the reader library's exports. A card screen attaches with WM_READER_START (its window handle) and detaches
// with WM_READER_STOP; while attached the thread opens the USB reader and then, on every 200 ms tick, polls
// it for a FeliCa card and then for a Type A card, posting each card found to the screen as WM_CARD_READ.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "cards/CTimerWnd.h"
#include "cards/CardReaderMessages.h"
#include "platform/ui/WorkerThread.h"

class CCardReaderTh : public ui::WorkerThread {
  public:
    static constexpr unsigned kTickMilliseconds = 200;
    static constexpr std::uint8_t kUsbPort = 101;
    // The serial number is taken from one 16-byte block: an offset beyond 12 would read past it.
    static constexpr std::int32_t kMaxIdOffset = 12;

    enum State : int { Idle = 0, OpenRequested = 1, Polling = 2 };

    CCardReaderTh();
    // The thread runs this object's overrides: it ends before the object does.
    ~CCardReaderTh() override { StopThread(); }

    // Shut-down (any thread): the exchange under way is cut short and no further reader command is sent, so
    // the thread ends within its tick; then the quit message.
    void Shutdown();

    // What the thread is doing, for whoever watches it (any thread).
    int CurrentState() const { return stateSeen_.load(); }
    bool HoldsReader() const { return heldSeen_.load(); }

  protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnTimer(unsigned id) override;

  private:
    void OnReaderStart(ui::WParam window);
    void OnReaderStop();
    void OnReaderTick();
    void OpenReader();
    void Poll();
    void PollFeliCa();
    bool Stopping() const { return stopping_.load(); }
    void PollTypeA();
    void PostRecord();
    void SetState(int state);
    void SetHeld(bool held);

    std::unique_ptr<CTimerWnd> tickWnd_;
    bool readerHeld_ = false;
    int state_ = Idle;
    std::uint16_t feliCaReadLength_ = 0;
    std::array<std::uint8_t, 4096> readBuffer_{};
    struct BlockRequest {
        std::uint8_t length = 6;
        std::array<std::uint8_t, 256> list{};
    } blockRequest_;
    ui::WindowHandle notifyWnd_ = 0;
    CardReadRecord current_;
    bool tickPending_ = false;
    std::atomic<int> stateSeen_{Idle};
    std::atomic<bool> heldSeen_{false};
    std::atomic<bool> stopping_{false};
};

// The program's one card reader thread, null when there is none. The card screens post to it only when it is
// not null.
extern CCardReaderTh* CardReaderThread;
