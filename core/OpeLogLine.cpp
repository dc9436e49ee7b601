#include "core/OpeLogLine.h"

#include <array>
#include <cstring>

#include "core/OperationLog.h"
#include "platform/text/Text.h"

namespace {

constexpr std::size_t kFieldBytes = OpeLogLine::kLineBytes - 2;

constexpr std::array<const char*, 8> kKindTexts{"システム起動", "システム終了", "ログイン",   "ログアウト",
                                                "ユーザ登録",   "環境設定",     "送信機登録", "端末制御"};

// Puts a CP932 text cut to the slot's length and its terminating zero byte at the slot's offset.
void Put(std::string& line, OpeLogLine::Slot slot, std::string_view utf8) {
    const std::string bytes = text::Cp932TruncateBytes(text::ToCp932(utf8), slot.length);
    line.replace(slot.offset, bytes.size(), bytes);
    line[slot.offset + bytes.size()] = '\0';
}

// Whether the line begins with the time of an entry, "YYYY/MM/DD hh:mm:ss": the bytes of a hole (zeros) or
// of an earlier line before a line cut short do not.
bool BeginsWithTime(std::string_view line) {
    constexpr std::string_view kShape = "0000/00/00 00:00:00";
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == '0' ? !digit : line[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* OpeLogLine::KindText(unsigned kind) {
    return kind < kKindTexts.size() ? kKindTexts[kind] : "";
}

std::string OpeLogLine::Build(const OpeLogEntry& entry, const std::tm& when) {
    std::string line(kFieldBytes, ' ');
    Put(line, kTime,
        text::StrPrintf("%04d/%02d/%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
                        when.tm_hour, when.tm_min, when.tm_sec));
    Put(line, kKind, KindText(entry.Kind));
    Put(line, kDetail, entry.Detail);
    Put(line, kTermId, entry.TermId);
    if (entry.Result == OpeResultOk || entry.Result == OpeResultNg) {
        Put(line, kResult, entry.Result == OpeResultOk ? "正常" : "異常");
    }
    Put(line, kOperator, entry.Operator);
    line += "\r\n";
    return line;
}

std::vector<std::string_view> OpeLogLine::WholeLines(std::string_view log) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;  // just after the last whole line
    for (std::size_t end = log.find("\r\n", from + kFieldBytes); end != std::string_view::npos;
         end = log.find("\r\n", from + kFieldBytes)) {
        const std::string_view line = log.substr(end - kFieldBytes, kLineBytes);
        if (BeginsWithTime(line)) {
            lines.push_back(line);
        }
        from = end + 2;
    }
    return lines;
}

std::string OpeLogLine::Field(std::string_view line, Slot slot) {
    if (slot.offset >= line.size()) {
        return {};
    }
    std::string_view bytes = line.substr(slot.offset, slot.length);
    bytes = bytes.substr(0, bytes.find('\0'));
    return text::FromCp932(bytes);
}
