/*
 * Builds the frame of the grid pages' dialog templates and their foot buttons, shows their error
 * box, and runs a page's table writes in one transaction on TermConn. It also holds the text
 * filters their cells use. The template functions only fill a DialogTemplate; the page appends its
 * own controls afterwards.
 */
#include "editor/GridPage.h"

#include <algorithm>

#include "core/ControlIds.h"
#include "db/DbConnection.h"
#include "db/TableTransaction.h"
#include "platform/ui/MessageBox.h"

namespace editor {

ui::DialogTemplate GridPageTemplate(int id) {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = id;
    t.cx = 421;
    t.cy = 398;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::Label, "物件ＩＤ", 14, 14, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 56, 13, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 136, 14, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 178, 13, 226, 14, st::Sunken | st::CenterV},
        {ids::IDC_SAVE, ControlKind::Button, "F2：保存", 14, 370, 70, 18, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 90, 370, 70, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 258, 370, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 334, 370, 70, 18, 0},
    };
    return t;
}

void AddFootKeyButtons(ui::DialogTemplate& t, int deleteId) {
    using ui::ControlKind;
    t.controls.push_back({ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18, 0});
    // The print button sits at x 80 and moves to 156 when a delete button takes x 80.
    int printX = 80;
    if (deleteId != 0) {
        t.controls.push_back({deleteId, ControlKind::Button, "F4：削除", 80, 388, 70, 18, 0});
        printX = 156;
    }
    t.controls.push_back({ids::IDC_PRINT, ControlKind::Button, "F9：印刷", printX, 388, 70, 18, 0});
    t.controls.push_back({ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18, 0});
    t.controls.push_back({ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18, 0});
}

void ErrorBox(const ui::Window* owner, std::string_view text, std::string_view caption) {
    ui::MessageBox(owner, text, caption, ui::mb::Ok | ui::mb::IconError);
}

bool WriteInOneTransaction(const ui::Window* owner, std::string_view commitFailure,
                           const std::function<const char*()>& writes) {
    // Starts as commitFailure, so a sql::Error shows that text. The error may come from beginning
    // the transaction, from committing it, or from inside `writes` itself.
    std::string_view failure = commitFailure;
    try {
        TableTransaction transaction(*TermConn);
        // A non-null answer skips Commit. The transaction then ends when `transaction` leaves
        // scope, and the returned message is what gets shown.
        const char* failed = writes();
        if (failed == nullptr) {
            transaction.Commit();
            return true;
        }
        failure = failed;
    } catch (const sql::Error&) {
        // The transaction could not begin or end: nothing was kept.
    }
    ErrorBox(owner, failure);
    return false;
}

std::string Without(std::string_view text, char c) {
    std::string out(text);
    // std::erase (C++20) removes every occurrence of the character, not just the first.
    std::erase(out, c);
    return out;
}

std::string PrintableRun(std::string_view text) {
    const auto end = std::find_if(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // A space (0x20) and every control or non-ASCII byte end the run. For example, "ab c"
        // keeps "ab".
        return u < 0x21 || u > 0x7E;
    });
    return std::string(text.begin(), end);
}

bool HasWideCharacter(std::string_view text) {
    // Any byte of 0x80 or above counts, so the lead byte of a multibyte character is enough to
    // detect it.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace editor
