/*
 * Takes the stored log pages apart into 24-byte entries and builds the texts the two viewers show.
 * Each page slot holds four entries starting at byte 4, copied in page order. Text fields are read
 * from fixed byte ranges, stopping at a zero byte, and converted from CP932 to UTF-8. A history
 * row combines the time, the device and channel fields, the event text from FormatEventText, four
 * bytes in hexadecimal and the report state. Log entries are filtered by the kind character at
 * byte 11 and labelled by their operator code.
 */
#include "link/LogPages.h"

#include "link/EventText.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kFirstEntry = 4;
// 4 + 4 × 24 = 100 bytes, so the four entries end at the end of a page.
constexpr std::size_t kEntriesPerPage = 4;

// Bytes [from, from + count) of the entry as text: up to a zero byte, CP932 to UTF-8.
std::string Text(const LogEntry& entry, std::size_t from, std::size_t count) {
    const auto* begin = reinterpret_cast<const char*>(entry.data()) + from;
    // strnlen stops at `count`, so a field with no zero byte is still read only within its range.
    const std::size_t length = strnlen(begin, count);
    return text::FromCp932(std::string_view(begin, length));
}

// "%-2.2s": the two characters, blank-padded when a zero byte cuts them short.
std::string Pair(const LogEntry& entry, std::size_t from) {
    std::string s = Text(entry, from, 2);
    // Bytes '0' and zero give "0 ", matching printf's "%-2.2s" padding.
    if (s.size() < 2) {
        s.resize(2, ' ');
    }
    return s;
}

}  // namespace

std::vector<LogEntry> UnpackLogPages(const std::array<CommJobData::Slot, CommJobData::kPages>& buffer,
                                     int pages) {
    std::vector<LogEntry> entries;
    // A negative count gives no entries, and more than kPages is cut to kPages.
    const std::size_t count = static_cast<std::size_t>(std::clamp(pages, 0, CommJobData::kPages));
    entries.reserve(count * kEntriesPerPage);
    for (std::size_t p = 0; p < count; ++p) {
        for (std::size_t e = 0; e < kEntriesPerPage; ++e) {
            LogEntry entry;
            // Entry e of page p starts at 4 + e × 24: entry 3 covers bytes 76-99.
            std::memcpy(entry.data(), buffer[p].data() + kFirstEntry + e * entry.size(), entry.size());
            entries.push_back(entry);
        }
    }
    return entries;
}

std::string LogEntryTime(const LogEntry& entry) {
    // Bytes "03151230" give "03/15 12:30".
    return Pair(entry, 0) + "/" + Pair(entry, 2) + " " + Pair(entry, 4) + ":" + Pair(entry, 6);
}

bool IsEmptyHistoryEntry(const HistoryEntry& entry) {
    // Only '_' marks an empty history entry. A zero byte does not, unlike the log's test below.
    return entry[0] == '_';
}

const char* ReportStateText(std::uint8_t state) {
    static constexpr const char* kTexts[] = {
        "0:通報待ち",     "1:通報終了",     "2:通報中",         "3:不応答",     "4:通報閉塞",
        "5:閉塞解除連続", "6:エラーデータ", "7:登録データ異常", "8:通報先無し", "9:センサ連続"};
    // State '3' selects kTexts[3]. 'A' has its own text, and every other byte gives "----".
    if (state >= '0' && state <= '9') {
        return kTexts[state - '0'];
    }
    return state == 'A' ? "A:通報中止" : "----";
}

std::array<std::string, kHistoryColumns> HistoryRowTexts(const HistoryEntry& entry, int position) {
    // Channel, device and key are passed to FormatEventText as raw bytes. The shown columns
    // instead use Text, which stops at a zero byte.
    const std::string channel(reinterpret_cast<const char*>(entry.data()) + 13, 2);
    const std::string device(reinterpret_cast<const char*>(entry.data()) + 10, 3);
    const char key = static_cast<char>(entry[15]);
    std::string serial;
    // Bytes 16-19 become eight hexadecimal digits: 0x00 0x12 0xAB 0x03 gives "0012AB03".
    for (std::size_t i = 16; i < 20; ++i) {
        serial += text::StrPrintf("%02X", entry[i]);
    }
    return {text::StrPrintf("%04d", position),
            LogEntryTime(entry),
            Text(entry, 8, 2),
            Text(entry, 10, 3),
            Text(entry, 13, 2),
            Text(entry, 15, 1) + " " + FormatEventText(channel, key, device),
            serial,
            ReportStateText(entry[20]),
            Text(entry, 21, 1)};
}

bool IsEmptyErrorLogEntry(const ErrorLogEntry& entry) {
    return entry[0] == '_' || entry[0] == 0;
}

bool ErrorLogKindLists(int kind, const ErrorLogEntry& entry) {
    // kLogOther takes every byte outside '0' to '2'. A kind outside the enum, such as -1, lists
    // nothing.
    const std::uint8_t c = entry[11];
    switch (kind) {
        case kLogAll:
            return true;
        case kLogCalls:
            return c == '0';
        case kLogRegControl:
            return c == '1';
        case kLogErrors:
            return c == '2';
        case kLogOther:
            return c != '0' && c != '1' && c != '2';
        default:
            return false;
    }
}

std::string ErrorLogOperator(const ErrorLogEntry& entry) {
    struct Label {
        const char* code;
        const char* label;
    };
    static constexpr Label kLabels[] = {
        {"R00", ":センタ"},     {"R01", ":登録機"},     {"R02", ":赤外線"},      {"T01", ":送信機"},
        {"CXX", ":ｱｸｾｽｺﾝﾄﾛｰﾗ"}, {"VXX", ":IPブラウザ"}, {"SXX", ":スケジューラ"}};
    // The code is cut at a zero byte. A label is added only on an exact three-character match;
    // otherwise the code is shown alone.
    const std::string code = Text(entry, 8, 3);
    for (const Label& l : kLabels) {
        if (code == l.code) {
            return code + l.label;
        }
    }
    return code;
}

std::string ErrorLogContent(const ErrorLogEntry& entry) {
    // A zero byte ends the content early.
    return Text(entry, 12, 12);
}
