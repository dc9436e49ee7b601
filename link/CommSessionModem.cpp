/*
 * Drives a Hayes modem one tick at a time: each DialStep call handles one state and returns the
 * delay before the next tick. States 0 to 4 reset the modem, send the job's two setup commands and
 * dial, each waiting for OK under a countdown that ModemCountdown turns into a modem error at
 * state 95. Nothing in DialStep leaves state 5, and states 6 and 7 go on line and wait for CONNECT
 * or NO CARR. ModemHangup uses states 100 to 102 to escape to command mode and reset before state
 * 110. Every command and reply passes through CommLink.rxBuf and CommLink.countdown.
 */
#include "link/CommSession.h"

#include "link/Ers.h"
#include "link/LinkState.h"

#include <cstring>

// The modem side of the session: the dialing states, the Hayes commands and their replies, the hang-up.

int CommSession::DialStep(int state) {
    // Every state, the default included, returns Scaled(500), so the modem is polled at one fixed
    // interval.
    switch (state) {
        case 0:
            ShowText(kCtlProgress1, "通信中・・・");
            ShowText(kCtlProgress2, "モデム初期化中");
            SendModemCommand("ATZ");
            // Ten ticks for the reset's OK before ModemCountdown reports a modem error.
            CommLink.countdown = 10;
            GoTo(1);
            return Scaled(500);
        // States 1 to 3 share the wait for OK: state 1 answers it with ModemCmd1, state 2 with
        // ModemCmd2, and state 3 dials; each then moves on to the next state.
        case 1:
        case 2:
        case 3:
            ReadModemReply();
            // A reply without OK, an empty one included, costs one countdown tick; the next read
            // clears the buffer, so earlier partial replies are never joined.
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
                // With the trailing semicolon the modem stays in command mode after dialing, which
                // is why state 4 waits for OK rather than CONNECT.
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
            // From here the operator's confirmation decides the answer; the 240-tick countdown of
            // state 5 only wraps around.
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
            // ATO0 takes the modem back on line; CONNECT or NO CARR is awaited for up to 120 ticks
            // in state 7.
            SendModemCommand("ATO0");
            CommLink.countdown = 120;
            GoTo(7);
            return Scaled(500);
        case 7:
            ReadModemReply();
            // CONNECT is checked first; a reply holding neither word costs a countdown tick.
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
        default:
            return Scaled(500);
    }
}

void CommSession::SendModemCommand(const std::string& command) {
    // Pending input is purged first, so a late reply to an earlier command is not taken for this
    // one's.
    ERS_Purge(CommJob.PortNo);
    std::string line = command;
    // The escape sequence must go out bare; every other command ends with LF and CR.
    if (command != "+++") {
        line += "\x0A\x0D";
    }
    ERS_Write(CommJob.PortNo, line.data(), static_cast<int>(line.size()));
}

void CommSession::ReadModemReply() {
    CommLink.rxBuf.fill(0);
    CommLink.rxLen = 0;
    // Bytes are read one at a time; the first failed read ends the reply once anything arrived,
    // and three failed reads in a row with nothing received end it empty.
    int emptyReads = 0;
    // The last byte is never written and stays zero from the fill, so ReplyHas's strstr always
    // finds a terminator.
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

// A zero byte inside the reply ends the search there, so text after it is not seen.
bool CommSession::ReplyHas(const char* text) const {
    // Searched as text up to the first zero byte, as the modem's reply is.
    return std::strstr(reinterpret_cast<const char*>(CommLink.rxBuf.data()), text) != nullptr;
}

void CommSession::ModemCountdown() {
    // The count is decremented before it is tested: from 10, the tenth call without the awaited
    // reply sets the modem error and state 95.
    if (--CommLink.countdown > 0) {
        return;
    }
    ShowText(kCtlProgress2, "モデム初期化異常");
    CommJob.Result = kCommModemError;
    GoTo(95);
}

void CommSession::ModemHangup() {
    // A session without a modem has nothing to hang up and goes straight to 110.
    if (!Modem()) {
        GoTo(110);
        return;
    }
    switch (commState_) {
        case 100:
            // A modem still on line needs the escape before it will take ATZ; otherwise ATZ is
            // sent at once.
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
            // OK or an exhausted countdown both end the hang-up, so a silent modem cannot hold the
            // session.
            if (ReplyHas("OK") || --CommLink.countdown <= 0) {
                GoTo(110);
            }
            break;
        default:
            GoTo(110);
            break;
    }
}
