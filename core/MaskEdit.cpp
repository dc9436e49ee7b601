// The date and time fields: every change sets the whole mask text, so their typing and deleting rules work on
// fixed byte positions of its CP932 form (the full-width colon of a time takes positions 2 and 3).
#include "core/EditControls.h"
#include "core/EditFilter.h"

#include "platform/text/Text.h"

#include <utility>

namespace {

// The only bytes a digit position may hold.
constexpr std::string_view kMaskChars = "0123456789_";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int DigitValue(char c) {
    return c - '0';
}

// Value of a two-character field; a "_" ends the number as the C conversion does.
int FieldValue(char a, char b) {
    // e.g. "_5" gives 0, "1_" gives 1, "12" gives 12.
    if (!IsDigit(a))
        return 0;
    if (!IsDigit(b))
        return DigitValue(a);
    return DigitValue(a) * 10 + DigitValue(b);
}

// The selection, ordered.
std::pair<int, int> Selection(const ui::Edit& edit) {
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    if (start > end)
        std::swap(start, end);
    return {start, end};
}

// Types the tens digit of a two-digit field at `at`: a digit up to `shiftMax` goes in front of what is there
// (caret `caretShift`); a larger one cannot be a tens digit and becomes the units behind a "0" (`caretPad`).
int TypeTens(std::string& t, int at, char digit, int shiftMax, int caretShift, int caretPad) {
    const auto i = static_cast<std::size_t>(at);
    // Date month (shiftMax 1): "__" with '1' typed gives "1_" and caret 1; with '5' it gives "05"
    // and caret 3. Shifting moves the old tens into the units and drops the old units.
    if (DigitValue(digit) <= shiftMax) {
        t[i + 1] = t[i];
        t[i] = digit;
        return caretShift;
    }
    t[i] = '0';
    t[i + 1] = digit;
    return caretPad;
}

// Types the units digit at `at`; an empty tens becomes "0"; with a tens of `tensLimit` or more only units up
// to `unitsMax` are taken (false: dropped).
bool TypeUnits(std::string& t, int at, char digit, int tensLimit, int unitsMax) {
    const auto i = static_cast<std::size_t>(at);
    // e.g. date month (tensLimit 1, unitsMax 2): "1_" with '3' is dropped, with '2' it gives "12";
    // "__" with '7' gives "07".
    if (t[i - 1] == '_')
        t[i - 1] = '0';
    else if (DigitValue(t[i - 1]) >= tensLimit && DigitValue(digit) > unitsMax)
        return false;
    t[i] = digit;
    return true;
}

// Deletes the tens digit at `at`: the units move up when they can stand as a tens digit ("lo" to "hi"),
// otherwise the field empties.
void DeleteTens(std::string& t, int at, char lo, char hi) {
    const auto i = static_cast<std::size_t>(at);
    if (t[i + 1] == '_') {
        t[i] = '_';
        return;
    }
    // Date day ('1' to '3'): "13" becomes "3_", while "25" and "10" become "__".
    t[i] = t[i + 1] >= lo && t[i + 1] <= hi ? t[i + 1] : '_';
    t[i + 1] = '_';
}

}  // namespace

// ---- CMaskEdit ----

std::string CMaskEdit::ReadDigits() const {
    // Compared in CP932 bytes, so the time's colon fills two mask positions; a length or byte that
    // does not fit (a digit position holds a digit or "_", any other position exactly the mask's
    // byte) yields the empty mask, so the result always has the mask's length.
    const std::string mask = text::ToCp932(mask_);
    const std::string t = text::ToCp932(GetWindowText());
    if (t.size() != mask.size())
        return mask;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool digitPos = mask[i] == '_';
        if (digitPos ? kMaskChars.find(t[i]) == std::string_view::npos : t[i] != mask[i])
            return mask;
    }
    return t;
}

void CMaskEdit::WriteDigits(const std::string& digits, int caret) {
    SetWindowText(text::FromCp932(digits));
    SetSel(caret, caret);
}

int CMaskEdit::SetValue(std::string_view value, int min, int max1, int max2) {
    if (value.size() != 4 || value.find_first_not_of(kMaskChars) != std::string_view::npos)
        return -1;
    // A leading "_" empties the field whatever the other three characters are: "_512" sets the
    // bare mask.
    if (value[0] == '_') {
        SetWindowText(mask_);
        return 0;
    }
    const int first = FieldValue(value[0], value[1]);
    const int second = FieldValue(value[2], value[3]);
    // Each field is checked alone, so a date "0231" passes; "1332" (month 13) or a time "2400" is
    // refused.
    if (first < min || first > max1 || second < min || second > max2)
        return -1;
    // mask_ is UTF-8 here, so the separator is everything between the two-byte fields: "/" for the
    // date, the three-byte full-width colon for the time.
    const std::string_view separator = mask_.substr(2, mask_.size() - 4);
    // A partial value is written as it is: date "1_3_" gives "1_/3_", which the field keeps until
    // it loses focus.
    SetWindowText(std::string(value.substr(0, 2)) + std::string(separator) + std::string(value.substr(2, 2)));
    return 0;
}

std::string CMaskEdit::GetValue() const {
    std::string s = GetWindowText();
    const std::string_view separator = mask_.substr(2, mask_.size() - 4);
    // Drops the separator only where the mask puts it: "12/31" gives "1231", "08：30" gives "0830".
    if (s.size() >= 2 + separator.size() && s.compare(2, separator.size(), separator) == 0)
        s.erase(2, separator.size());
    return s;
}

bool CMaskEdit::OnChar(unsigned ch) {
    if (edit_filter::IsDialogKey(ch))
        return true;
    if (!edit_filter::IsDigitChar(ch))
        return false;
    const auto [start, end] = Selection(*this);
    // A selection is emptied first and the digit goes to its start; at the end of the text or on
    // the time's colon the digit is dropped.
    if (start != end)
        DeleteSelection(true);
    if (TakesDigitAt(start))
        InsertDigit(start, static_cast<char>(ch));
    // False keeps the edit from inserting the character itself, since InsertDigit has already
    // rewritten the whole text.
    return false;
}

bool CMaskEdit::OnKeyDown(ui::Key key, bool /*shift*/, bool /*ctrl*/) {
    if (key == ui::Key::Backspace) {
        DeleteSelection(false);
        return false;
    }
    if (key == ui::Key::Delete) {
        DeleteSelection(true);
        return false;
    }
    return true;
}

bool CMaskEdit::CheckPaste(std::string_view clipboard) {
    // Each pasted digit goes through OnChar as if typed at the moving caret: "1231" into an empty
    // date gives "1_", "12", "12/3_", then "12/31"; false stops the raw paste.
    if (!edit_filter::AllOf(clipboard, "0123456789") || clipboard.size() > 4)
        return false;
    for (const char c : clipboard)
        OnChar(static_cast<unsigned char>(c));
    return false;
}

void CMaskEdit::OnKillFocus() {
    // Any empty position resets the whole field: "1_/3_" becomes "__/__".
    if (GetWindowText().find('_') != std::string::npos)
        SetWindowText(mask_);
}

// ---- CDateEdit ----

void CDateEdit::InitMask() {
    SetWindowText(Mask());
    SetLimitText(5);
}

int CDateEdit::SetDate(std::string_view value) {
    return SetValue(value, 1, 12, 31);
}

std::string CDateEdit::GetDate() const {
    return GetValue();
}

void CDateEdit::InsertDigit(int pos, char digit) {
    std::string t = ReadDigits();
    const int d = DigitValue(digit);
    int caret = 0;
    switch (pos) {
        case 0:
            caret = TypeTens(t, 0, digit, 1, 1, 3);
            break;
        case 1:
            if (!TypeUnits(t, 1, digit, 1, 2))
                return;
            caret = 3;
            break;
        case 2:
        case 3:
            // Day tens typed at the slash or at position 3: 0 to 2 go in front, e.g. "__" with '2'
            // gives "2_" and caret 4.
            if (d <= 2) {
                t[4] = t[3];
                t[3] = digit;
                caret = 4;
            } else if (d == 3) {
                if (t[3] == '_') {
                    t[3] = digit;
                    caret = 4;
                } else if (t[4] == '_') {
                    if (DigitValue(t[3]) >= 2)
                        return;
                    t[4] = t[3];
                    t[3] = digit;
                    caret = 5;
                } else {
                    caret = 5;  // both day positions filled: the text stays, the caret goes to the end
                }
            } else {
                // 4 to 9 cannot be a day tens, so they become "04" to "09".
                t[3] = '0';
                t[4] = digit;
                caret = 5;
            }
            break;
        case 4:
            // With day tens 3 only units 0 and 1 are taken.
            if (!TypeUnits(t, 4, digit, 3, 1))
                return;
            caret = 5;
            break;
        default:
            return;
    }
    WriteDigits(t, caret);
}

void CDateEdit::DeleteSelection(bool forward) {
    const auto [start, end] = Selection(*this);
    std::string t = ReadDigits();
    int caret = start;
    if (start == end) {
        if (forward) {
            DeleteCharAt(t, start);
        } else {
            if (start == 0)
                return;
            // Backspace just after the slash clears the month units, skipping the slash; at 0 it
            // does nothing.
            caret = start == 3 ? 1 : start - 1;
            DeleteCharAt(t, caret);
        }
    } else {
        // Cleared from the end, so units inside the selection are gone before their tens is
        // cleared: selecting the day of "12/13" gives "12/__", where front to back would leave
        // "3_".
        for (int i = end - 1; i >= start; --i)
            DeleteCharAt(t, i);
    }
    WriteDigits(t, caret);
}

void CDateEdit::DeleteCharAt(std::string& t, int pos) {
    switch (pos) {
        case 0:
            DeleteTens(t, 0, '0', '1');
            break;
        case 1:
            t[1] = '_';
            break;
        case 3:
            DeleteTens(t, 3, '1', '3');
            break;
        case 4:
            t[4] = '_';
            break;
        default:
            break;  // the slash stays
    }
}

// ---- CTimeEdit ----

void CTimeEdit::InitMask() {
    SetWindowText(Mask());
    SetLimitText(6);
}

int CTimeEdit::SetTime(std::string_view value) {
    return SetValue(value, 0, 23, 59);
}

std::string CTimeEdit::GetTime() const {
    return GetValue();
}

bool CTimeEdit::OnKeyDown(ui::Key key, bool shift, bool ctrl) {
    if (key == ui::Key::Up || key == ui::Key::Down) {
        Step(key == ui::Key::Up);
        return false;
    }
    return CMaskEdit::OnKeyDown(key, shift, ctrl);
}

void CTimeEdit::OnSetFocus() {
    // Focus puts the caret at the start, where Up and Down step the hour.
    SetSel(0, 0);
}

void CTimeEdit::InsertDigit(int pos, char digit) {
    std::string t = ReadDigits();
    int caret = 0;
    switch (pos) {
        case 0:
            // Hour tens 0 to 2 shift in; 3 to 9 give "03" to "09" with the caret past the colon.
            caret = TypeTens(t, 0, digit, 2, 1, 4);
            break;
        case 1:
            if (!TypeUnits(t, 1, digit, 2, 3))
                return;
            caret = 4;
            break;
        case 4:
            // Minute tens 0 to 5 shift in; 6 to 9 give "06" to "09" and caret 6.
            caret = TypeTens(t, 4, digit, 5, 5, 6);
            break;
        case 5:
            // tensLimit 10 exceeds every digit, so TypeUnits never refuses here.
            TypeUnits(t, 5, digit, 10, 9);  // any minute units
            caret = 6;
            break;
        default:
            return;
    }
    WriteDigits(t, caret);
}

void CTimeEdit::DeleteSelection(bool forward) {
    const auto [start, end] = Selection(*this);
    std::string t = ReadDigits();
    if (start == end) {
        // Backspace clears the position before the caret but leaves the caret where it was; at 0
        // or just after the colon (4) that position is no digit, and the text stays.
        DeleteCharAt(t, forward ? start : start - 1);
    } else {
        for (int i = end - 1; i >= start; --i)
            DeleteCharAt(t, i);
    }
    WriteDigits(t, start);
}

void CTimeEdit::DeleteCharAt(std::string& t, int pos) {
    switch (pos) {
        case 0:
            // e.g. hour "12" loses its tens to "2_"; "15" empties, since 5 cannot be an hour tens.
            DeleteTens(t, 0, '0', '2');
            break;
        case 1:
            t[1] = '_';
            break;
        case 4:
            DeleteTens(t, 4, '1', '5');
            break;
        case 5:
            t[5] = '_';
            break;
        default:
            break;  // the colon stays
    }
}

void CTimeEdit::Step(bool up) {
    int k = 0;
    int unused = 0;
    // Only the selection's end is used: 0 to 2 steps the hour, 3 and beyond the minute.
    GetSel(unused, k);
    std::string t = ReadDigits();
    const auto put = [](char* at, int value) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
    };
    // A field counts only with both digits; a half-typed one is completed or started below instead
    // of stepped.
    const bool hourDone = IsDigit(t[0]) && IsDigit(t[1]);
    const bool minuteDone = IsDigit(t[4]) && IsDigit(t[5]);
    const int h = hourDone ? FieldValue(t[0], t[1]) : 0;
    const int m = minuteDone ? FieldValue(t[4], t[5]) : 0;
    // An empty field starts at 00：00 going up and 23：59 going down.
    if (t[0] == '_' && t[1] == '_' && t[4] == '_' && t[5] == '_') {
        put(&t[0], up ? 0 : 23);
        put(&t[4], up ? 0 : 59);
    } else if (k <= 2) {
        if (hourDone && minuteDone) {
            if (up) {
                // Up from hour 23 first goes to minute 59 ("23：30" gives "23：59"), then to 00：00;
                // "23：00" gives "00：00".
                if (h < 23) {
                    put(&t[0], h + 1);
                } else if (m == 59) {
                    put(&t[0], 0);
                    put(&t[4], 0);
                } else if (m >= 1) {
                    put(&t[4], 59);
                } else {
                    put(&t[0], 0);
                }
            } else {
                // Down from hour 0: "00：00" wraps to 23：59; any other minute goes to 00 first.
                if (h > 0) {
                    put(&t[0], h - 1);
                } else if (m == 0) {
                    put(&t[0], 23);
                    put(&t[4], 59);
                } else {
                    put(&t[4], 0);
                }
            }
        } else if (hourDone) {
            put(&t[0], up ? (h == 23 ? 0 : h + 1) : (h == 0 ? 23 : h - 1));
        } else if (t[0] == '_') {
            put(&t[0], up ? 0 : 23);
        } else {
            // A lone hour tens becomes the units: "2_" gives "02".
            t[1] = t[0];
            t[0] = '0';
        }
    } else {
        // Minute steps carry into the hour: "09：59" up gives "10：00", "00：00" down gives "23：59".
        if (hourDone && minuteDone) {
            int hour = h;
            int minute = up ? m + 1 : m - 1;
            if (minute > 59) {
                minute = 0;
                hour = hour == 23 ? 0 : hour + 1;
            } else if (minute < 0) {
                minute = 59;
                hour = hour == 0 ? 23 : hour - 1;
            }
            put(&t[0], hour);
            put(&t[4], minute);
        } else if (minuteDone) {
            // With the hour incomplete the minute wraps alone, 59 to 00 and back.
            put(&t[4], up ? (m == 59 ? 0 : m + 1) : (m == 0 ? 59 : m - 1));
        } else if (t[4] == '_') {
            put(&t[4], up ? 0 : 59);
        } else {
            t[5] = t[4];
            t[4] = '0';
        }
    }
    WriteDigits(t, k);
}
