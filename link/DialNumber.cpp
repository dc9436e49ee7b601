/*
 * Turns a typed phone number into the dial string sent after ATD, or reports it as not dialable.
 */
#include "link/DialNumber.h"

#include "link/CommJob.h"

std::optional<std::string> ModemDialString(std::string_view number) {
    std::string dial;
    for (const char c : number) {
        // Separators are dropped, so "12-34" dials as "1234"; any other character outside the
        // dialable set rejects the number.
        if (c == '-' || c == '(' || c == ')' || c == ' ' || c == '\t') {
            continue;
        }
        const bool dialable =
            (c >= '0' && c <= '9') || c == '*' || c == '#' || c == ',' || c == 'W' || c == 'P' || c == 'T';
        if (!dialable) {
            return std::nullopt;
        }
        dial += c;
    }
    // An empty result or one longer than kDialNumberMax is rejected.
    if (dial.empty() || dial.size() > CommJobData::kDialNumberMax) {
        return std::nullopt;
    }
    return dial;
}
