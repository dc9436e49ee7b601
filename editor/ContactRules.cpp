/*
 * Builds the item lists of the contact grids' list cells and converts between an item's position
 * and the stored field values. It also maps names, the alarm-output device and channel cells, and
 * signal-code cells to and from their stored forms. Each conversion pair is built so that its
 * positions match the lists made here.
 */
#include "editor/ContactRules.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace editor {

std::vector<std::string> DetectionTimeItems() {
    // 3 fixed items, 10 seconds and 3 minutes: 16 items, so item 3 is "1秒".
    std::vector<std::string> items{"なし", "1m秒", "300m秒"};
    for (int s = 1; s <= 10; ++s)
        items.push_back(std::to_string(s) + "秒");
    for (const char* m : {"1分", "5分", "10分"})
        items.emplace_back(m);
    return items;
}

std::vector<std::string> NonActivityItems() {
    std::vector<std::string> items{"なし"};
    // Items 1-47 are 0.5 to 23.5 hours and items 48-109 are 1 to 62 days, which NonActivityToItem
    // relies on.
    for (int half = 1; half <= 47; ++half)
        items.push_back(text::StrPrintf("%1.1f時間", half * 0.5));
    for (int d = 1; d <= 62; ++d)
        items.push_back(text::StrPrintf("%d日", d));
    return items;
}

std::vector<std::string> PulseTimeItems() {
    std::vector<std::string> items{"なし"};
    // Items 1-59 are seconds and items 60-119 are minutes, which PulseToItem relies on.
    for (int s = 1; s <= 59; ++s)
        items.push_back(text::StrPrintf("%d秒", s));
    for (int m = 1; m <= 60; ++m)
        items.push_back(text::StrPrintf("%d分", m));
    return items;
}

const std::vector<std::string>& OutputMethodItems() {
    static const std::vector<std::string> items{
        "警報発生～警備解除間", "警報発生～復旧間",   "警報発生後連続",
        "警報時ﾊﾟﾙｽ出力",       "警備解除～開始間",   "警備解除時ﾊﾟﾙｽ出力",
        "警備開始～解除間",     "警備開始時ﾊﾟﾙｽ出力", "警備開始・解除時ﾊﾟﾙｽ出力"};
    return items;
}

std::string TabList(const std::vector<std::string>& items) {
    // A blank first item is an item too: the separator goes between items, not after a non-empty text.
    std::string list;
    // E.g. {"", "A"} gives "\tA", which keeps the blank as item 0.
    for (std::size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : "\t") + items[i];
    return list;
}

int ItemOf(const std::vector<std::string>& items, const std::string& text) {
    const auto found = std::find(items.begin(), items.end(), text);
    // An unknown text gives 0, the same as the first item.
    return found == items.end() ? 0 : static_cast<int>(found - items.begin());
}

const std::string& ItemAt(const std::vector<std::string>& items, int index) {
    static const std::string empty;
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)]
                                                                : empty;
}

int InputKindToItem(int inputKind) {
    // Stored 2 and 3 both show as item 2, and item 2 saves back as 2, so a stored 3 becomes 2 once
    // saved. Unknown kinds show as item 0.
    switch (inputKind) {
        case 1:
            return 1;
        case 2:
        case 3:
            return 2;
        case 4:
            return 3;
        default:
            return 0;
    }
}

std::uint8_t InputKindFromItem(int item) {
    static constexpr std::uint8_t kValues[] = {0, 1, 2, 4};
    return item >= 0 && item < 4 ? kValues[item] : 0;
}

int NonActivityToItem(int kind, int time) {
    // Kind 1 counts half hours (3 → item 3, "1.5時間"). Kind 2 counts days (5 → item 52, "5日"), and
    // a day count of 0 is clamped to item 48. Any other kind gives item 0.
    if (kind == 1)
        return std::clamp(time, 0, 47);
    if (kind == 2)
        return std::clamp(time + 47, 48, 109);
    return 0;
}

std::pair<std::uint8_t, std::uint8_t> NonActivityFromItem(int item) {
    if (item >= 1 && item <= 47)
        return {1, static_cast<std::uint8_t>(item)};
    if (item >= 48 && item <= 109)
        return {2, static_cast<std::uint8_t>(item - 47)};
    return {0, 0};
}

int PulseToItem(int kind, int time) {
    // Kind 1 counts minutes (2 → item 61, "2分"). Every other kind is read as seconds, with 0
    // giving item 0.
    if (kind == 1)
        return std::clamp(time + 59, 60, 119);
    return std::clamp(time, 0, 59);
}

std::pair<std::uint8_t, std::uint8_t> PulseFromItem(int item) {
    if (item >= 1 && item <= 59)
        return {0, static_cast<std::uint8_t>(item)};
    if (item >= 60 && item <= 119)
        return {1, static_cast<std::uint8_t>(item - 59)};
    return {0, 0};
}

bool IsPulseMethod(int outputMethod) {
    // Method is item + 1, so these are items 3, 5, 7 and 8.
    return outputMethod == 4 || outputMethod == 6 || outputMethod == 8 || outputMethod == 9;
}

std::pair<std::uint8_t, std::uint8_t> OutputFactors(int outputMethod) {
    // Indexed by method − 1, e.g. method 5 gives {5, 8}; a method outside 1-9 gives {0, 0}.
    static constexpr std::pair<std::uint8_t, std::uint8_t> kFactors[] = {
        {1, 5}, {1, 3}, {1, 0}, {1, 5}, {5, 8}, {5, 0}, {8, 5}, {7, 0}, {9, 0}};
    return outputMethod >= 1 && outputMethod <= 9 ? kFactors[outputMethod - 1]
                                                  : std::pair<std::uint8_t, std::uint8_t>{0, 0};
}

std::string NameToCell(const std::string& stored) {
    // An empty stored name also passes this test and stays empty.
    return stored.find_first_not_of('_') == std::string::npos ? std::string() : stored;
}

std::string NameFromCell(const std::string& cell, std::size_t length) {
    // Non-empty text is cut to length by Cp932Truncate; the round trip turns "___" into "" and
    // back into length underscores.
    return cell.empty() ? std::string(length, '_') : text::Cp932Truncate(cell, length);
}

std::vector<std::string> AlarmDeviceItems(const TERMCONSTRUCT_REC& config, int tuhoMode) {
    std::vector<std::string> items{"  ", "T-01"};
    if (tuhoMode == 2 || tuhoMode == 3)
        return items;
    // Only a flag of exactly 1 adds a device, e.g. INDEVICE_UMU[2] == 1 adds "I-03"; the order is
    // I, then O, then S.
    const auto add = [&items](const auto& present, char letter) {
        for (std::size_t n = 0; n < present.size(); ++n)
            if (present[n] == 1)
                items.push_back(text::StrPrintf("%c-%02d", letter, static_cast<int>(n + 1)));
    };
    add(config.INDEVICE_UMU, 'I');
    add(config.OUTDEVICE_UMU, 'O');
    add(config.SCHEDULER_UMU, 'S');
    return items;
}

std::pair<std::string, std::string> AlarmOutToCells(const std::string& stored) {
    // E.g. "I0512" gives "I-05" and "12"; "_____" fails the letter test and gives two empty cells.
    if (stored.size() < 5 || std::string_view("TSOI").find(stored[0]) == std::string_view::npos)
        return {"", ""};
    return {stored.substr(0, 1) + "-" + stored.substr(1, 2), stored.substr(3, 2)};
}

std::string AlarmOutFromCells(const std::string& device, const std::string& channel) {
    // E.g. "T-01" and "3" give "T" + "01" + "03" = "T0103"; a device cell shorter than 4
    // characters also stores "_____".
    if (text::Trim(device).empty() || device.size() < 4)
        return "_____";
    return device.substr(0, 1) + device.substr(2, 2) + text::StrPrintf("%02d", text::AtoI(channel));
}

std::string CheckAlarmOutput(int n, const std::string& device, const std::string& channel) {
    const bool hasDevice = !text::Trim(device).empty();
    const bool hasChannel = !text::Trim(channel).empty();
    if (hasDevice && !hasChannel)
        return text::StrPrintf("警報出力先%d:チャンネルＩＤを選択してください", n);
    if (hasDevice) {
        int limit = 0;
        switch (device[0]) {
            case 'T':
                limit = 3;
                break;
            case 'O':
                limit = 15;
                break;
            case 'S':
                limit = 30;
                break;
            case 'I':
                limit = 6;
                break;
            default:
                break;
        }
        if (limit > 0 && text::AtoI(channel) > limit)
            return text::StrPrintf("警報出力先%d:チェネルＩＤの範囲は1～%dまでです。", n, limit);
    }
    if (!hasDevice && hasChannel)
        return text::StrPrintf("警報出力先%d:装置ＩＤを選択してください", n);
    return {};
}

std::string SignalCellOnLeave(std::string_view text, int width) {
    // Underscores are dropped before the number is read, e.g. "_12_" with width 4 gives "0012".
    std::string digits;
    for (const char c : text)
        if (c != '_')
            digits += c;
    if (digits.empty())
        return std::string(static_cast<std::size_t>(width), '_');
    return text::StrPrintf("%0*d", width, text::AtoI(digits));
}

}  // namespace editor
