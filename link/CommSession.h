// One terminal operation as a state machine driven by a timer: line preparation, modem dialing, the frame
// sequence of the operation or the FTP transfer, closing and hang-up. The session window CCommStatusDlg runs
// it on its window timer and shows what the view hooks below report; tests drive it tick by tick.
#pragma once

#include "core/ControlIds.h"
#include "link/CommJob.h"
#include "link/LinkFrame.h"
#include "platform/ftp/FtpClient.h"
#include "platform/os/WriterFile.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

// Controls of the session window that the state machine writes.
enum CommStatusControl : int {
    kCtlConnectConfirm = 1081,
    kCtlDisplayId = ids::IDC_TERM_ID,
    kCtlTermName = ids::IDC_TERM_NAME,
    kCtlDialNumber = 1297,
    kCtlDialLabel = 1288,
    kCtlCommForm = 1298,
    kCtlOperation = 1299,
    kCtlProgress1 = 1300,
    kCtlProgress2 = 1301,
    kCtlProgressBar = 1003,
};

// The record file of the FTP transfer: its name on the terminal's server and, in the program folder, the copy
// of the last one sent or fetched.
inline constexpr const char* kRecordFileName = "WD318_SET.dat";

class CommSession {
  public:
    CommSession();
    virtual ~CommSession();
    CommSession(const CommSession&) = delete;
    CommSession& operator=(const CommSession&) = delete;

    CommJobData CommJob;

    // Pacing in percent of the real one (100); tests run the ticks, pauses and read time-outs faster.
    void SetTimeScale(int percent) { timeScale_ = percent < 1 ? 1 : percent; }

    // The start of the window: settings copied into the job, identification area built, result 0.
    void InitSession();
    // Chooses and opens the line; the first tick is due 1000 ms later.
    void PrepareConnection();
    // One timer tick; the delay before the next tick in milliseconds, or -1 when no tick is to follow.
    int OnTimerTick();
    void OnConnectConfirm();
    void OnCancel();

    // Start-up: removes the record work files of the program folder that a transfer of this host left when
    // it was killed (its process no longer runs). A running transfer's file and another host's stay.
    static void RemoveStaleRecordFiles(const std::string& programFolder);

    int CommState() const { return commState_; }
    bool IsFinished() const { return finished_; }
    bool IsConnectConfirmEnabled() const { return connectConfirmEnabled_; }
    bool IsCancelEnabled() const { return cancelEnabled_; }
    int ProgressPos() const { return progressPos_; }
    int ProgressMax() const { return progressMax_; }
    int Scaled(int milliseconds) const;
    int ReadTimeoutMs() const;

  protected:
    // View hooks; the session window shows them, the default ignores them.
    virtual void ShowText(int /*controlId*/, const std::string& /*text*/) {}
    virtual void ProgressChanged(int /*pos*/, int /*max*/) {}
    virtual void ConnectConfirmEnabled(bool /*enabled*/) {}
    virtual void CancelEnabled(bool /*enabled*/) {}
    // The session has ended (line closed); the window posts WM_COMM_DONE to its owner.
    virtual void SessionFinished() {}
    // The FTP transfer's record file is written (a write) or fetched (a read) and is sent or loaded next.
    virtual void RecordFileReady() {}

    // Frame builders: the frame goes into the transmit buffer and the re-send copy; the length L.
    int BuildXrdtFrame();
    int BuildXwdtFrame();
    int BuildForcedFrame();
    int BuildRcorFrame();
    int BuildLgdrFrame();
    int BuildLgnrFrame();
    int BuildEndFrame();
    int BuildDscaFrame();
    int BuildAnseFrame();
    int BuildDscrFrame();
    int BuildXwedFrame();
    int BuildSttmFrame();
    void SendFrame(const std::uint8_t* frame, int length, int resendFlag);

    int RunRegDataSequence();
    int RunForcedSequence();
    int RunControlOutputSequence();
    int RunSensorBlockSequence();
    int RunHistorySequence();
    int RunTimeSetSequence();
    int RunErrorLogSequence();

    void ModemHangup();
    void FinishSession();
    void FtpTransferStep();
    // The records of the record file at `path` into the job, or the job's records into the transfer's own
    // work file `own` (a temporary file beside CommJob.LocalFile, removed again when it could not be written
    // whole); 1 on success, 0 on failure. The save also fails, writing nothing, when the program folder's
    // copy (CommJob.LocalFile) is a file this user may not replace.
    int LoadRecordFile(const std::string& path);
    int SaveRecordFile(os::TempFile& own);
    // Puts the transfer's own record file, once sent or loaded, in place as the program folder's copy of the
    // last record file (for an operator to look at) through os::ReplaceFile; where that fails, it is
    // removed.
    void KeepRecordFile(os::TempFile& own);
    void WriteFtpLog(int kind, int success);

  private:
    using Sequence = int (CommSession::*)();

    int BuildFrame(std::string_view word, std::span<const std::uint8_t> data = {},
                   std::string_view wordOverride = {});
    void Send(int length);
    void SendBuilt(int (CommSession::*builder)());
    // The dialing states 0 to 7 of the modem line: one tick; the delay before the next.
    int DialStep(int state);
    void SendModemCommand(const std::string& command);
    void ReadModemReply();
    bool ReplyHas(const char* text) const;
    void ModemCountdown();
    void Resend();
    // A tick without an expected answer: count down, re-send, or fail the exchange.
    void NoAnswer();
    void AnswerDscr();
    void GoTo(int state) { commState_ = state; }
    bool Modem() const { return CommJob.CommMode == 0; }
    void Step();
    void SetProgressRange(int max);
    const std::uint8_t* RxData() const;
    std::string TableKey(const std::uint8_t* record) const;
    void StoreRecord();
    bool SendNextRecord();
    // How a DSCR of the terminal ends the exchange in a state that does not expect it; it is answered with
    // DSCA in every case.
    enum class OnDscr {
        Fail,         // the operation failed: result 1, state 98
        FailClosing,  // the operation failed but closes as after its end: result 1, state 99
        Close,        // the exchange closes with the result it has: state 99
    };
    // What the terminal may answer to a command instead of ANSE_.
    enum class Refusals {
        None,
        Auth,        // ANSE2: our identification was refused
        AuthOrInfo,  // ANSE2, or INFO: the terminal has something to report
    };
    // One answer a state expects: its word and what it does.
    struct Reply {
        std::string_view word;
        std::function<void()> then;
    };

    // The operation's command goes out and the result is a success until something fails; its answer is
    // awaited in state 11.
    void StartExchange(int (CommSession::*builder)());
    // Reads one frame and runs the reply whose word it carries. A DSCR that no reply names is answered and
    // ends the exchange as `dscr` says; no frame, or a word this state does not know, runs the countdown.
    void Expect(std::initializer_list<Reply> replies, OnDscr dscr = OnDscr::Fail);
    // The same for the frame the state has just read itself.
    void Answer(std::initializer_list<Reply> replies, OnDscr dscr);
    // The acknowledgement of the command just sent: true on ANSE_. A refusal or INFO the command knows ends
    // the exchange through RefusedOrInfo (END_ and `modemNext` on the modem line); a DSCR and silence go
    // as in Expect.
    bool AwaitAck(Refusals refusals = Refusals::None, int modemNext = 0, OnDscr dscr = OnDscr::Fail);
    void RefusedOrInfo(bool auth, int modemNext);
    void PeerDisconnected(OnDscr dscr);
    // The exchange is done: on the cable that is its end, on the modem line our END_ opens the closing
    // handshake in `modemNext`.
    void EndExchange(int modemNext);
    // The terminal's END_: acknowledged; on the cable that is the end, on the modem line our DSCR follows
    // and its DSCA is awaited in `modemNext`.
    void AnswerEnd(int modemNext);
    void SendDisconnect(int next);
    // The closing handshake on the modem line: in state `endSent` the ANSE to our END_ is answered with our
    // DSCR, in `endSent + 1` its DSCA ends the exchange (stepping the bar when `stepOnDsca`).
    void CloseHandshake(int endSent, OnDscr dscr = OnDscr::Close, bool stepOnDsca = false);
    void AwaitDisconnectAck(bool stepOnDsca = false);
    void RegReadStep();
    void RegWriteStep();
    void RunSingleCommand(const char* sending, int (CommSession::*builder)(), Refusals refusals);
    bool SendNextSensor();
    void StorePage(CommJobData::Slot* pages, int& count);
    void ShowPageProgress(int total);
    void TakePage(CommJobData::Slot* pages, int& count, bool first, int next);
    void SetConnectConfirm(bool enabled);
    void EndWithoutLine(int result);
    void ReleaseFtp();

    int commState_ = 0;
    int modemConnected_ = 0;
    int peerDisconnect_ = 0;
    int progressCounter_ = 0;
    int pageCounter_ = 0;
    int progressPos_ = 0;
    int progressMax_ = 0;
    int timeScale_ = 100;
    bool finished_ = false;
    bool resultFinal_ = false;  // a closing state was reached: a cancel no longer changes the result
    bool overflow_ = false;     // more records or pages came than the job can hold
    bool logAckSeen_ = false;   // error-log read: the request was acknowledged
    bool connectConfirmEnabled_ = false;
    bool cancelEnabled_ = true;
    bool lineOpened_ = false;
    std::array<std::uint8_t, linkframe::kMaxSendLength> resendCopy_{};
    int resendLength_ = 0;
    std::string dialString_;  // the job's number as the modem dials it
    std::unique_ptr<ftp::FtpClient> ftpSession_;
    bool ftpConnected_ = false;
};
