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
        lines.push_back(log.substr(end - kFieldBytes, kLineBytes));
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
