/*
 * Translates between Qt key codes and the program's Key values through one table, and derives the
 * control-character code a key press types. Both lookups scan the table linearly; keys outside it
 * map to Key::Other or 0.
 */
#include "platform/ui/Keys.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace ui {

namespace {

// Key_Enter and Key_Backtab stay out of the table so that QtKeyFromKey gives Key_Return for Enter
// and Key_Tab for Tab; KeyFromQt handles them before the scan.
constexpr std::array<std::pair<Key, int>, 27> kKeys{{
    {Key::F1, Qt::Key_F1},
    {Key::F2, Qt::Key_F2},
    {Key::F3, Qt::Key_F3},
    {Key::F4, Qt::Key_F4},
    {Key::F5, Qt::Key_F5},
    {Key::F6, Qt::Key_F6},
    {Key::F7, Qt::Key_F7},
    {Key::F8, Qt::Key_F8},
    {Key::F9, Qt::Key_F9},
    {Key::F10, Qt::Key_F10},
    {Key::F11, Qt::Key_F11},
    {Key::F12, Qt::Key_F12},
    {Key::Escape, Qt::Key_Escape},
    {Key::Enter, Qt::Key_Return},
    {Key::Tab, Qt::Key_Tab},
    {Key::Backspace, Qt::Key_Backspace},
    {Key::Delete, Qt::Key_Delete},
    {Key::Insert, Qt::Key_Insert},
    {Key::Space, Qt::Key_Space},
    {Key::Left, Qt::Key_Left},
    {Key::Up, Qt::Key_Up},
    {Key::Right, Qt::Key_Right},
    {Key::Down, Qt::Key_Down},
    {Key::Home, Qt::Key_Home},
    {Key::End, Qt::Key_End},
    {Key::PageUp, Qt::Key_PageUp},
    {Key::PageDown, Qt::Key_PageDown},
}};

}  // namespace

Key KeyFromQt(int qtKey) {
    if (qtKey == Qt::Key_Enter)
        return Key::Enter;  // the keypad's Enter is Enter too
    if (qtKey == Qt::Key_Backtab)
        return Key::Tab;  // Shift+Tab
    for (const auto& [key, qt] : kKeys) {
        if (qt == qtKey)
            return key;
    }
    return Key::Other;
}

int QtKeyFromKey(Key key) {
    for (const auto& [k, qt] : kKeys) {
        if (k == key)
            return qt;
    }
    return 0;
}

unsigned CharCodeOf(const QKeyEvent& event) {
    // These keys get their fixed codes whatever the modifiers, so Ctrl+Enter still reads 13.
    switch (event.key()) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        default:
            break;
    }
    if ((event.modifiers() & Qt::ControlModifier) != 0) {
        const int k = event.key();
        // Ctrl+A reads 1 and Ctrl+Z 26; any other Ctrl combination types nothing (0).
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
            return static_cast<unsigned>(k - Qt::Key_A + 1);
        return 0;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    // Only the first code point counts, so a surrogate pair yields the whole character; remaining
    // control characters and DEL read 0.
    const char32_t c = text.toUcs4().value(0);
    return c < 0x20 || c == 0x7F ? 0 : static_cast<unsigned>(c);
}

}  // namespace ui
