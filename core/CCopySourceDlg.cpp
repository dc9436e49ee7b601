/*
 * Builds screen 162's layout in code, then fills a two-column grid from the terminal-name index,
 * filtered by ID prefix, ID number and part of the name. The two ID edits zero-pad themselves on
 * losing focus, and 検索 pads them again, so filters compare against the fixed fields of the
 * eight-character TERM_ID. OK, F1 or a double-click on a data row takes the active row's ID;
 * cancel clears it. Enter and Shift+Enter step among the three search edits instead of closing the
 * dialog.
 */
#include "core/CCopySourceDlg.h"

#include "core/TermNameIndex.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

ui::DialogTemplate CopySourceTemplate() {
    using D = CCopySourceDlg;
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = D::kTemplateId;
    t.caption = "コピー元選択";
    t.cx = 300;
    t.cy = 262;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::GroupBox, "検索条件", 7, 4, 286, 56, 0},
        {-1, ControlKind::Label, "端末ＩＤ", 15, 18, 40, 12, st::CenterV},
        {D::IDC_ID_PREFIX, ControlKind::Edit, "", 58, 17, 20, 13, st::Number},
        {-1, ControlKind::Label, "－", 80, 18, 10, 12, st::CenterV | st::Center},
        {D::IDC_ID_NUMBER, ControlKind::Edit, "", 92, 17, 44, 13, st::Number},
        {-1, ControlKind::Label, "名称", 15, 38, 40, 12, st::CenterV},
        {D::IDC_NAME, ControlKind::Edit, "", 58, 37, 166, 13, st::ImeOn},
        {D::IDC_SEARCH, ControlKind::Button, "検索", 232, 15, 54, 16, 0},
        {D::IDC_CLEAR, ControlKind::Button, "クリア", 232, 36, 54, 16, 0},
        {D::IDC_GRID, ControlKind::Grid, "", 7, 66, 286, 168, 0},
        {ui::IDOK, ControlKind::Button, "F1:OK", 7, 240, 65, 16, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 228, 240, 65, 16, 0},
    };
    return t;
}

std::string Padded(const std::string& text, const char* format) {
    // Empty stays empty so that condition is not tested; otherwise the digits are re-formatted:
    // "7" with "%02d" gives "07", "123" with "%06d" gives "000123".
    return text.empty() ? text : text::StrPrintf(format, text::AtoI(text));
}

}  // namespace

CCopySourceDlg::CCopySourceDlg(ui::Window* parent) : ui::Dialog(CopySourceTemplate(), parent) {
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F1, ui::IDOK, ui::key_flag::IfEnabled | ui::key_flag::Swallow}});
    MapCommand(IDC_SEARCH, ui::Notify::Clicked, [this] { OnSearch(); });
    MapCommand(IDC_CLEAR, ui::Notify::Clicked, [this] { OnClear(); });
    MapCommand(IDC_ID_PREFIX, ui::Notify::KillFocus,
               [this] { m_editPrefix.SetWindowText(Padded(m_editPrefix.GetWindowText(), "%02d")); });
    MapCommand(IDC_ID_NUMBER, ui::Notify::KillFocus,
               [this] { m_editNumber.SetWindowText(Padded(m_editNumber.GetWindowText(), "%06d")); });
}

bool CCopySourceDlg::OnInitDialog() {
    if (m_nTitleMode == 1) {
        SetWindowText("端末選択");
    }
    m_editPrefix.Attach(*this, IDC_ID_PREFIX);
    m_editNumber.Attach(*this, IDC_ID_NUMBER);
    m_editPrefix.SetLimitText(2);
    m_editNumber.SetLimitText(6);
    m_editPrefix.SetDigitsOnly(true);
    m_editNumber.SetDigitsOnly(true);
    m_name->SetLimitText(40);
    // Row 0 holds the headings and data rows start at 1; column 1 is the ID, column 2 the name.
    ui::CSpreadSheet* grid = &*m_grid;
    grid->SetColumnCount(2);
    grid->SetSelectMode(ui::CSpreadSheet::SelectMode::SingleRow);
    grid->SetSelectionColors(0xFF0000, 0xFFFFFF);
    grid->SelectColumn(-1);
    grid->SelectRow(-1);
    grid->SetLocked(true);
    grid->SetCellText(1, 0, "端末ＩＤ");
    grid->SetCellText(2, 0, "名称");
    grid->SetColumnWidth(1, 12);
    grid->SetColumnWidth(2, 40);
    grid->OnDoubleClick([this](int, int row) {
        // Row 0 is the heading row, so a double-click there does nothing.
        if (row >= 1) {
            OnOK();
        }
    });
    // Empty conditions list every index entry.
    FillGrid("", "", "");
    return true;
}

bool CCopySourceDlg::Matches(std::string_view termId, std::string_view name, std::string_view prefix,
                             std::string_view number, std::string_view namePart) {
    // Prefix "01" and number "000123" match "01000123": the prefix is the first two characters,
    // the number the next six.
    if (!prefix.empty() && termId.substr(0, 2) != prefix) {
        return false;
    }
    // The size check keeps substr(2) from throwing on an ID shorter than two characters.
    if (!number.empty() && (termId.size() < 2 || termId.substr(2, 6) != number)) {
        return false;
    }
    // Texts are held as UTF-8, so a match can never start or end inside a double-byte character.
    return namePart.empty() || name.find(namePart) != std::string_view::npos;
}

void CCopySourceDlg::FillGrid(std::string_view prefix, std::string_view number, std::string_view namePart) {
    ui::CSpreadSheet* grid = &*m_grid;
    // Emptied, then sized to the index capacity so every match fits, then cut to the matches
    // found.
    grid->SetRowCount(0);
    grid->SetRowCount(static_cast<int>(kTermNameIndexCapacity));
    int rows = 0;
    for (const TermNameEntry& e : TermNameIndex()) {
        // Listing stops at the first entry with an empty TERM_ID; entries after it are not shown.
        if (e.TERM_ID.empty()) {
            break;
        }
        if (!Matches(e.TERM_ID, e.TERM_NAME, prefix, number, namePart)) {
            continue;
        }
        ++rows;
        grid->SetCellText(1, rows, e.TERM_ID);
        grid->SetCellText(2, rows, e.TERM_NAME);
    }
    grid->SetRowCount(rows);
    if (rows > 0) {
        // Making the first row active lets OK select it without a click.
        grid->SetActiveCell(1, 1);
    }
}

void CCopySourceDlg::OnSearch() {
    // Padded here too, so the conditions have their fixed width whatever the edits still show.
    const std::string prefix = Padded(m_editPrefix.GetWindowText(), "%02d");
    const std::string number = Padded(m_editNumber.GetWindowText(), "%06d");
    FillGrid(prefix, number, m_name->GetWindowText());
}

void CCopySourceDlg::OnClear() {
    m_editPrefix.SetWindowText("");
    m_editNumber.SetWindowText("");
    // The grid is not refilled; it keeps the last results until the next search.
    SetDlgItemText(IDC_NAME, "");
}

void CCopySourceDlg::OnOK() {
    ui::CSpreadSheet* grid = &*m_grid;
    const int row = grid->GetActiveRow();
    // With no active data row, such as an empty list, the dialog stays open.
    if (row < 1 || row > grid->GetRowCount()) {
        return;
    }
    // Set before EndDialog, since the caller reads these once the modal run ends.
    m_bSelected = 1;
    m_strTermId = grid->GetCellText(1, row);
    EndDialog(ui::IDOK);
}

void CCopySourceDlg::OnCancel() {
    m_bSelected = 0;
    m_strTermId.clear();
    EndDialog(ui::IDCANCEL);
}

bool CCopySourceDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    switch (message.key) {
        case ui::Key::Enter: {
            const int id = message.focusId;
            if (id == IDC_ID_PREFIX || id == IDC_ID_NUMBER || id == IDC_NAME) {
                static constexpr int kOrder[] = {IDC_ID_PREFIX, IDC_ID_NUMBER, IDC_NAME};
                int i = id == IDC_ID_PREFIX ? 0 : (id == IDC_ID_NUMBER ? 1 : 2);
                // Adding 2 modulo 3 is one step back: Shift+Enter in the ID prefix (0) goes to the
                // name (2), while Enter in the name wraps to the prefix.
                i = (i + (message.shift ? 2 : 1)) % 3;
                GotoDlgCtrl(kOrder[i]);
                return true;
            }
            break;
        }
        default:
            break;
    }
    // Other keys, and Enter outside the three edits, go to the base dialog's handling.
    return ui::Dialog::PreTranslateMessage(message);
}
