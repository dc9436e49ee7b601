// The number field: overwrite typing within the range, Up/Down steps, zero-padded reading.
#include "core/EditControls.h"
#include "core/EditFilter.h"

#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Decimal value of a text of digits, saturated far above any range so that a long text never wraps.
long long DigitsValue(std::string_view digits) {
    long long v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        // Capped at ten billion, so v * 10 stays far below the long long limit and a value past
        // any int maximum stays past it.
        v = std::min(v * 10 + (c - '0'), 10'000'000'000LL);
    }
    return v;
}

}  // namespace

void CNumEdit::SetRange(int min, int max, bool arrowKeys) {
    // The field width is the digit count of max: max 250 gives 3. That width caps the typed length
    // and the zero padding.
    m_nWidth = static_cast<int>(std::to_string(max).size());
    // Negative bounds are raised to 0 because the field takes only digits.
    m_nMin = std::max(min, 0);
    m_nMax = std::max(max, 0);
    m_bArrowKeys = arrowKeys ? 1 : 0;
    SetLimitText(m_nWidth);
}

void CNumEdit::SetValue(int value) {
    if (!InRange(value))
        return;
    // With width 3, the value 7 is written as "007".
    SetWindowText(m_bZeroPad != 0 ? text::StrPrintf("%0*d", m_nWidth, value) : std::to_string(value));
}

void CNumEdit::SetText(std::string_view text, int blankMode) {
    std::string rest;
    for (const char c : text) {
        // blankMode 0 drops spaces, 1 drops underscores and 2 drops both. Any other mode keeps
        // them, so the digit check below rejects them.
        const bool drop = (c == ' ' && (blankMode == 0 || blankMode == 2)) ||
                          (c == '_' && (blankMode == 1 || blankMode == 2));
        if (!drop)
            rest += c;
    }
    if (!edit_filter::AllOf(rest, "0123456789")) {
        // The digits before the first other character are shown: "12x4" shows "12".
        const std::string leading = rest.substr(0, rest.find_first_not_of("0123456789"));
        ui::MessageBox(GetParentWindow(), leading, "不正文字列あり", ui::mb::Ok);
        return;
    }
    // Empty text clears the field. Other text is set only when its value is in range.
    if (rest.empty() || InRange(DigitsValue(rest)))
        SetWindowText(rest);
}

int CNumEdit::GetValue() const {
    const std::string s = GetWindowText();
    // -1 tells an empty field from a field holding 0.
    if (s.empty())
        return -1;
    return text::AtoI(s);
}

std::string CNumEdit::GetText() const {
    return GetWindowText();
}

std::string CNumEdit::GetPaddedText(int blankMode) const {
    const std::string s = GetWindowText();
    if (s.empty())
        return std::string(static_cast<std::size_t>(std::max(m_nWidth, 0)), blankMode == 1 ? ' ' : '_');
    return text::StrPrintf("%0*d", m_nWidth, text::AtoI(s));
}

void CNumEdit::SetZeroPad(bool zeroPad) {
    m_bZeroPad = zeroPad ? 1 : 0;
}

bool CNumEdit::OnChar(unsigned ch) {
    if (ch == 8 || edit_filter::IsDialogKey(ch))
        return true;
    if (edit_filter::IsDigitChar(ch))
        InsertDigit(static_cast<char>(ch));
    return false;
}

void CNumEdit::InsertDigit(char digit) {
    std::string t = GetWindowText();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    if (start > end)
        std::swap(start, end);
    int p = start;
    // A selection is replaced by the digit, so the text's length changes.
    if (start != end) {
        t.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        t.insert(static_cast<std::size_t>(start), 1, digit);
    } else {
        // Without a selection the digit overwrites the one at the caret: "123" with the caret at 1
        // and '9' typed becomes "193".
        p = end;
        if (p >= m_nWidth)
            return;
        if (p < static_cast<int>(t.size()))
            t[static_cast<std::size_t>(p)] = digit;
        else
            t += digit;
    }
    // A value out of range drops the keystroke and leaves the text as it was.
    if (!InRange(DigitsValue(t)))
        return;
    SetWindowText(t);
    SetSel(p + 1, p + 1);
}

bool CNumEdit::OnKeyDown(ui::Key key, bool /*shift*/, bool /*ctrl*/) {
    if (key == ui::Key::Up || key == ui::Key::Down) {
        Step(key == ui::Key::Up);
        return false;
    }
    return true;
}

void CNumEdit::Step(bool up) {
    if (m_bArrowKeys == 0)
        return;
    const std::string t = GetWindowText();
    // An empty field jumps to the minimum instead of stepping.
    if (t.empty()) {
        SetWindowText(std::to_string(m_nMin));
        return;
    }
    int caret = 0;
    int unused = 0;
    GetSel(unused, caret);
    // "009" stepped up gives 10, written "10" without padding.
    const long long v = DigitsValue(t) + (up ? 1 : -1);
    if (!InRange(v))
        return;
    SetWindowText(std::to_string(v));
    SetSel(caret, caret);
}

bool CNumEdit::CheckPaste(std::string_view clipboard) {
    return edit_filter::AllOf(clipboard, "0123456789") && InRange(DigitsValue(clipboard));
}
