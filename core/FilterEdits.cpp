// The simple filtering fields: which typed characters and which pastes they admit.
#include "core/EditControls.h"
#include "core/EditFilter.h"

#include <QString>

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kDigitsUs = "0123456789_";

}  // namespace

// ---- CDigitEdit ----

bool CDigitEdit::OnChar(unsigned ch) {
    // Admits digits, the dot, Backspace (8), Tab (9), Ctrl+C (3), Ctrl+V (22) and the dialog keys;
    // typed digits are not checked against 255 here, only pastes are.
    return edit_filter::IsDigitChar(ch) || ch == '.' || ch == 8 || ch == 9 || ch == 3 || ch == 22 ||
           edit_filter::IsDialogKey(ch);
}

bool CDigitEdit::CheckPaste(std::string_view clipboard) {
    // At most three digits, so the sum below cannot overflow: "300" gives 300 and is refused,
    // "255" passes, and an empty paste passes as 0.
    if (clipboard.size() > 3 || !edit_filter::AllOf(clipboard, kDigits))
        return false;
    int v = 0;
    for (const char c : clipboard)
        v = v * 10 + (c - '0');
    return v <= 255;
}

void CDigitEdit::OnReflect(ui::Notify code) {
    // Other notifications leave the flag alone; nothing in this class sets it back to 0.
    if (code == ui::Notify::Change)
        m_bChanged = 1;
}

// ---- CDigitUsEdit ----

bool CDigitUsEdit::OnChar(unsigned ch) {
    if (ch == 8 || ch == 9 || ch == '.' || edit_filter::IsDialogKey(ch))
        return true;
    return edit_filter::IsDigitChar(ch) || (m_nMode == 1 && ch == '_');
}

bool CDigitUsEdit::CheckPaste(std::string_view clipboard) {
    // Pastes are tested against the same set as typing, without the dot or the control keys.
    return edit_filter::AllOf(clipboard, m_nMode == 1 ? kDigitsUs : kDigits);
}

// ---- CCharSetEdit ----

void CCharSetEdit::SetCharSet(int byteLimit, std::string_view charSet) {
    m_strCharSet = charSet;
    SetLimitText(byteLimit);
}

void CCharSetEdit::SetUpperCase(bool upper) {
    m_bUpperCase = upper ? 1 : 0;
    Edit::SetUpperCase(upper);
}

bool CCharSetEdit::InSet(char32_t c) const {
    // Compared as Unicode text, so a set may hold multi-byte characters; with the upper-case
    // switch only the typed character is raised, so the set must list capitals.
    const QString set = QString::fromStdString(m_strCharSet);
    const QString one = QString::fromUcs4(&c, 1);
    return set.contains(m_bUpperCase != 0 ? one.toUpper() : one);
}

bool CCharSetEdit::OnChar(unsigned ch) {
    if (ch == 8 || edit_filter::IsDialogKey(ch))
        return true;
    return InSet(static_cast<char32_t>(ch));
}

bool CCharSetEdit::CheckPaste(std::string_view clipboard) {
    const QString text = QString::fromUtf8(clipboard.data(), static_cast<qsizetype>(clipboard.size()));
    // One character outside the set refuses the whole paste; an empty paste passes.
    for (const char32_t c : text.toUcs4()) {
        if (!InSet(c))
            return false;
    }
    return true;
}

// ---- CIdFieldEdit ----

bool CIdFieldEdit::OnChar(unsigned ch) {
    if (ch == 8 || ch == 9 || ch == '.' || edit_filter::IsDialogKey(ch))
        return true;
    const std::string text = GetWindowText();
    const bool digit = edit_filter::IsDigitChar(ch);
    if (text.empty())
        return digit || ch == '_';
    // No underscore in the text yet: only digits follow; once it holds one, only underscores.
    if (text.find('_') == std::string::npos)
        return digit;
    return ch == '_';
}
