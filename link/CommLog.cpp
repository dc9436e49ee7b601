#include "link/CommLog.h"

#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "link/Crc16.h"
#include "link/LinkFrame.h"
#include "link/LinkState.h"
#include "link/LogFile.h"
#include "regdata/RecordSecrets.h"

#include <algorithm>
#include <string_view>

namespace {

using regrec::SecretField;

// Where the secrets of a kind of frame lie: a fixed field, or the secret fields of the registration record
// the frame carries at byte 16 (by the record's key).
struct FrameSecrets {
    bool received;
    std::string_view word;  // empty: any word
    int length;             // 0: any length
    SecretField fixed;      // width 0: none
    bool carriesRecord;
};

constexpr FrameSecrets kFrameSecrets[] = {
    // Every 128-byte frame the system sends carries the access code in its identification area.
    {false, {}, 128, {linkframe::kAccessCodeAt, 4}, false},
    {false, "XWCD", 0, {}, true},
    {true, "XRCD", 0, {}, true},
};

// The digits of frame bytes [at, at + width) in the hexadecimal column become '*', so that the line keeps its
// width and every other byte its place. `count` is the number of frame bytes the column shows.
void Mask(std::string& column, int count, std::size_t at, std::size_t width) {
    const auto first = static_cast<std::size_t>(linkframe::kWordAt);
    const std::size_t from = std::max(at, first);
    const std::size_t to = std::min(at + width, first + static_cast<std::size_t>(count));
    if (from < to) {
        column.replace(2 * (from - first), 2 * (to - from), 2 * (to - from), '*');
    }
}

void MaskSecrets(std::string& column, bool received, const std::uint8_t* frame, int length) {
    const int count = length - 4 - linkframe::kWordAt;
    for (const FrameSecrets& kind : kFrameSecrets) {
        if (kind.received != received || (kind.length != 0 && kind.length != length) ||
            (!kind.word.empty() && !linkframe::FrameHasWord(frame, length, kind.word))) {
            continue;
        }
        Mask(column, count, kind.fixed.at, kind.fixed.width);
        if (kind.carriesRecord && length >= linkframe::kDataAt + 4) {
            const std::string_view key(reinterpret_cast<const char*>(frame + linkframe::kDataAt), 4);
            for (const SecretField& field : regrec::SecretFields(key)) {
                Mask(column, count, linkframe::kDataAt + field.at, field.width);
            }
        }
    }
}

}  // namespace

std::string CommLogBody(bool received, bool modem, const std::uint8_t* frame, int length) {
    std::string line = received ? "受信 " : "送信 ";
    line += modem ? "R " : "L ";
    const int count = length - 4 - linkframe::kWordAt;
    if (count > 0) {
        char hex[2 * 256 + 1];
        BytesToHexText(hex, frame + linkframe::kWordAt, count);
        std::string column(hex);
        // Secrets travel in clear on the line but never land in a file.
        MaskSecrets(column, received, frame, length);
        line += column;
    }
    if (length < 142) {
        line.append(static_cast<std::size_t>(142 - length) * 2, ' ');
    }
    return line;
}

void WriteCommLog(int received) {
    if (Settings.Log == 0) {
        return;
    }
    const bool rx = received != 0;
    const std::uint8_t* frame = rx ? CommLink.rxBuf.data() : CommLink.txBuf.data();
    const int length = rx ? CommLink.rxLen : CommLink.txLen;
    const std::string line =
        FormatTime("%Y/%m/%d %H:%M:%S ", LocalNow()) + CommLogBody(rx, CommLink.commMode == 0, frame, length);
    LogFile(AppFolder, "COMM", "COMM.LOG").AppendInOrder(line);
}
