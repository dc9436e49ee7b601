/*
 * Builds the session's frames through linkframe::BuildFrame into CommLink.txBuf and keeps a copy
 * in resendCopy_, so that a re-send can replay exactly the last frame built. SendFrame arms the
 * reply countdown for each frame, and a fresh frame also resets the re-send allowance to 2.
 * NoAnswer, called on each silent tick, counts down, then re-sends while re-sends remain, and
 * otherwise fails the exchange into state 98.
 */
#include "link/CommSession.h"

#include "link/LinkState.h"
#include "platform/text/Text.h"

#include <algorithm>

// The frames of the session: building them from their templates, sending, the reply countdown and the
// re-sends.

namespace {

constexpr int kReplyTicks = 40;
// Only Resend passes this, so that its re-sends do not restore the allowance they use up.
constexpr int kResendFlag = 255;

std::span<const std::uint8_t> Bytes(const void* p, std::size_t n) {
    return {static_cast<const std::uint8_t*>(p), n};
}

}  // namespace

int CommSession::BuildFrame(std::string_view word, std::span<const std::uint8_t> data,
                            std::string_view wordOverride) {
    const int length =
        linkframe::BuildFrame(CommLink.txBuf, word, Modem(), CommJob.IdArea, data, wordOverride);
    // The whole buffer is copied, not just `length` bytes, because Resend copies the whole array
    // back.
    std::copy(CommLink.txBuf.begin(), CommLink.txBuf.end(), resendCopy_.begin());
    resendLength_ = length;
    CommLink.txLen = length;
    return length;
}

int CommSession::BuildXrdtFrame() {
    // The terminal mode (and in mode 0 the card operation mode) picks the request's word generation.
    const bool v3 = CommJob.PcMode == 2 || CommJob.PcMode == 3;
    // PcMode 1 gives the V2 word whatever CardMode is; PcMode 0 with CardMode 2 or 3 also gives
    // V2; PcMode 2 or 3 gives V3.
    const bool v2 = CommJob.PcMode == 1 || (CommJob.PcMode != 2 && CommJob.PcMode != 3 &&
                                            (CommJob.CardMode == 2 || CommJob.CardMode == 3));
    const bool read = CommJob.Operation == kCommRegRead;
    const int count = read ? CommJobData::kReadRequestCount : CommJob.RecordCount;
    std::uint8_t data[10] = {'0', '0', '0', '0', 'w', '0', '9', '9'};
    // The count travels high byte first: 2351 is 0x092F, so byte 8 is 0x09 and byte 9 is 0x2F.
    data[8] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
    data[9] = static_cast<std::uint8_t>(count & 0xFF);
    std::string word = read ? "XRDT" : "XWDT";
    if (v3) {
        word.replace(2, 2, "V3");
    } else if (v2) {
        word.replace(2, 2, "V2");
    }
    // The template is still chosen by the plain word; only the word written into the frame carries
    // the generation, e.g. XRV3.
    return BuildFrame(read ? "XRDT" : "XWDT", data, word);
}

int CommSession::BuildXwdtFrame() {
    // The same builder serves both: the operation decides between XRDT and XWDT.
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
    // The first re-send leaves 1 and is marked 1, the second leaves 0 and is marked 2.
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
    // With no re-sends left, the result becomes a transmission error and state 98 closes the line.
    CommJob.Result = kCommTransmissionError;
    GoTo(98);
}

void CommSession::AnswerDscr() {
    SendBuilt(&CommSession::BuildDscaFrame);
    // The flag is set only after the DSCA has gone out.
    peerDisconnect_ = 1;
}

const std::uint8_t* CommSession::RxData() const {
    return CommLink.rxBuf.data() + linkframe::kDataAt;
}

std::string CommSession::TableKey(const std::uint8_t* record) const {
    return text::FromCp932(std::string(reinterpret_cast<const char*>(record), 4));
}
