/*
 * Issues serials by raising the five-character head as a hexadecimal counter before each serial
 * and appending the start's unchanged three-character tail, logging each one; the start serial
 * itself is never issued.
 */
#include "cards/CardSerialIssue.h"

#include <string_view>

#include "core/DebugLog.h"

namespace cards {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEF";

// Raises the five-character head by one; false when it is all "F" already.
bool Raise(std::string& head) {
    // Scans from the last character leftward past 'F' digits; the first other digit goes up one
    // and every digit to its right becomes '0': "0A0FF" gives "0A100".
    for (std::size_t i = head.size(); i-- > 0;) {
        if (head[i] == 'F')
            continue;
        const std::size_t at = kDigits.find(head[i]);
        // A character outside kDigits becomes '0'.
        head[i] = at == std::string_view::npos ? '0' : kDigits[at + 1];
        for (std::size_t j = i + 1; j < head.size(); ++j)
            head[j] = '0';
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> IssueCardSerials(const std::string& start, int count) {
    std::vector<std::string> issued;
    // A start of any other length issues nothing, as does a count of zero or less.
    if (start.size() != 8)
        return issued;
    std::string head = start.substr(0, 5);
    const std::string tail = start.substr(5, 3);
    for (int n = 0; n < count; ++n) {
        if (!Raise(head))
            break;
        issued.push_back(head + tail);
        WriteDebugLog("CARDNO=>%s", 1, issued.back().c_str());
    }
    return issued;
}

}  // namespace cards
