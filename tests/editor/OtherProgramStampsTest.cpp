// Two programs on one program folder: this one selected the terminal and opened the editor, then the other
// renamed the terminal and stamped every item, a read and a write. A page saved here, or a mode change,
// writes the columns of the terminal's list row that it owns and nothing else, so the other program's name
// and stamps stay; the memory copy and the list entry carry what was written.
#include <functional>
#include <string>
#include <vector>

#include "ListedTerminalFixture.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/CGuardDestPage.h"
#include "editor/CLanPage.h"
#include "editor/CLinePage.h"
#include "editor/EditorMessages.h"
#include "editor/EditorPages.h"
#include "platform/ui/ComboBox.h"
#include "tests/support/FixedClock.h"
#include "tests/support/OtherProgram.h"

namespace {

using C = TermInfoColumns;
using F = ListedTerminalFixture;

void Choose(CEditorPage& page, int id, int index) {
    dynamic_cast<ui::ComboBox&>(*page.GetDlgItem(id)).SetCurSel(index);
    page.OnCommand(id, ui::Notify::SelChange);
}

struct SaveCase {
    const char* name;
    ui::TreeItem (*node)(const CRegEditorDlg&);
    std::function<void(CEditorPage&)> edit;
    C written;  // the columns of the list row the save writes
    C carried;  // those that CurrentTerminal and the terminal's list entry take
    int mode;   // the terminal's mode once the save is done
};

const SaveCase kSaves[] = {
    // Stamped through SetItemUpdateDate after the page's own write, one item or three.
    {"Line", [](const CRegEditorDlg& d) { return d.SystemNodes[0]; },
     [](CEditorPage& p) { F::PickOther(p, CLinePage::IDC_TEIJI_TUHO); }, C::ItemStamp(3), C::ItemStamp(3), 3},
    {"LanStampsThreeItems", [](const CRegEditorDlg& d) { return d.LanMailNode; },
     [](CEditorPage& p) { F::PickOther(p, CLanPage::IDC_MAIL_UMU); },
     C::ItemStamp(14) | C::ItemStamp(17) | C::ItemStamp(18),
     C::ItemStamp(14) | C::ItemStamp(17) | C::ItemStamp(18), 3},
    // Stamped in the transaction of the page's rows.
    {"GuardDest", [](const CRegEditorDlg& d) { return d.GuardNodes[0]; },
     [](CEditorPage& p) { F::Type(p, CGuardDestPage::IDC_NAME, "新館"); }, C::ItemStamp(1), C::ItemStamp(1),
     3},
    // The page owns the tenant, the name and the mode: its save writes them as it shows them.
    {"DeviceConfig", [](const CRegEditorDlg& d) { return d.TermNode; },
     [](CEditorPage& p) { F::Type(p, CDeviceConfigPage::IDC_NAME, "新本社ビル"); },
     C::TenantId() | C::Name() | C::Mode() | C::ItemStamp(0), C::Name() | C::Mode() | C::ItemStamp(0), 3},
    // A mode moved to the other group: the editor makes the database anew and writes the mode alone.
    {"ModeRebuild", [](const CRegEditorDlg& d) { return d.TermNode; },
     [](CEditorPage& p) { Choose(p, CDeviceConfigPage::IDC_MODE, 0); }, C::Mode(), C::Mode(), 0},
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// The listed terminal, which the other program changes once the editor is open.
using OtherProgramStampsTest = ListedTerminalFixture;

class OtherProgramPageSave : public OtherProgramStampsTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(OtherProgramPageSave, WritesOnlyThePagesOwnColumns) {
    const SaveCase& c = GetParam();
    const FixedClock clock{2031, 4, 27, 13, 52, 8};
    TERMINFO_REC others;
    RunEditor([&](CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(c.node(dlg));
        CEditorPage& page = *dlg.CurrentPage();
        others = OtherProgram().RenameAndStampAll(kTerm);
        c.edit(page);
        ASSERT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        ASSERT_TRUE(ui::test::RunUntil([&] { return CurrentTerminal.TUHO_MODE == c.mode; }));
    });
    // The question whether to save (or to change the mode) and no failure.
    ASSERT_EQ(BoxTexts().size(), 1u) << BoxTexts().back();

    const TERMINFO_REC stored = OtherProgram().Load(kTerm);
    other_program::ExpectStored(stored, others, CurrentTerminal, c.written, "20310427135208");
    other_program::ExpectCarried("CurrentTerminal", &CurrentTerminal, stored, c.carried);
    other_program::ExpectCarried("TermList", FindTermListEntry(kTerm), stored, c.carried);
}

INSTANTIATE_TEST_SUITE_P(Pages, OtherProgramPageSave, testing::ValuesIn(kSaves),
                         [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// A mode change within the group whose mode word the basic data refuses: the list row takes the stored mode
// back, and nothing else of this program's copy.
TEST_F(OtherProgramStampsTest, ARefusedModeWordPutsBackTheModeAlone) {
    Exec(
        "CREATE TEMP TRIGGER fail_mode BEFORE UPDATE OF PD_UMU ON M_KIHON WHEN NEW.PD_UMU <> OLD.PD_UMU "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    TERMINFO_REC others;
    RunEditor([&](CRegEditorDlg& dlg) {
        others = OtherProgram().RenameAndStampAll(kTerm);
        CurrentTerminal.TUHO_MODE = 2;
        Settings.PcMode = 2;
        dlg.SendMessage(WM_MODE_CHANGED, 0, 2);
    });
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"基本データテーブルの更新に失敗しました。"});
    const TERMINFO_REC stored = OtherProgram().Load(kTerm);
    EXPECT_EQ(stored.TUHO_MODE, 3);
    other_program::ExpectStored(stored, others, CurrentTerminal, C::Mode(), "");
    other_program::ExpectCarried("CurrentTerminal", &CurrentTerminal, stored, C::Mode());
    other_program::ExpectCarried("TermList", FindTermListEntry(kTerm), stored, C::Mode());
}

}  // namespace
