/*
 * Turns the text of a three-digit signal code cell into what it keeps while it is typed in, what
 * it shows once it is left, and what gets stored. Typing keeps only a leading run of one kind of
 * character. Leaving and validating both end either in kNoSignalCode or in ThreeDigits, which pads
 * the number to three places.
 */
#include "editor/SignalCodeRules.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <cctype>

namespace editor {
namespace {

// The cast to unsigned char keeps bytes above 127, such as those of multibyte text, from reaching
// isdigit as negative values.
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string LeadingRunOf(std::string_view text, bool (*keep)(char)) {
    std::size_t n = 0;
    while (n < text.size() && keep(text[n]))
        ++n;
    return std::string(text.substr(0, n));
}

// The value of up to three digits; the cell takes no more.
std::string ThreeDigits(std::string_view digits) {
    // Only the first three digits count: "12345" is read as "123", and "7" comes out as "007".
    return text::StrPrintf("%03d", text::AtoI(digits.substr(0, 3)));
}

}  // namespace

std::string FilterSignalCodeTyping(std::string_view text) {
    if (text.empty())
        return {};
    if (text.front() == '_')
        return LeadingRunOf(text, [](char c) { return c == '_'; });
    return LeadingRunOf(text, IsDigit);
}

std::string SignalCodeOnLeave(std::string_view text) {
    if (text.empty() || text.front() == '_')
        return std::string(kNoSignalCode);
    // Everything from the first character that is not a digit is dropped, so "4a" becomes "004".
    return ThreeDigits(LeadingRunOf(text, IsDigit));
}

std::optional<std::string> ValidateSignalCode(std::string_view text) {
    std::string rest;
    for (const char c : text::Trim(text))
        if (c != '_')
            rest += c;
    if (rest.empty())
        return std::string(kNoSignalCode);
    if (!std::all_of(rest.begin(), rest.end(), IsDigit))
        return std::nullopt;
    return ThreeDigits(rest);
}

}  // namespace editor
