// Every page of the editor walked by an operator who only looks: each field that takes the focus gets it and
// gives it up again, then the page is left by the tree, shown again, walked again and closed with ESC.
// Nobody is asked about changes, and nothing is written: a view-only user never writes, and one who may
// register and changed nothing has nothing to save. Then a view-only user's page that holds an edit anyway
// (set by the program) is left and closed the same way: no question, nothing written.
#include <QPointer>
#include <QWidget>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "core/OperationLog.h"
#include "editor/EditorPages.h"
#include "platform/ui/Edit.h"

namespace {

struct PageNode {
    const char* name;
    int page;
    int mode;  // a terminal mode whose tree has the node
    ui::TreeItem (*node)(const CRegEditorDlg&);
};

const PageNode kPages[] = {
    {"DeviceConfig", page::DeviceConfig, 1, [](const CRegEditorDlg& d) { return d.TermNode; }},
    {"GuardDest", page::GuardDest, 1, [](const CRegEditorDlg& d) { return d.GuardNodes[0]; }},
    {"SharedArea", page::SharedArea, 1, [](const CRegEditorDlg& d) { return d.SharedAreaNode; }},
    {"Line", page::Line, 1, [](const CRegEditorDlg& d) { return d.SystemNodes[0]; }},
    {"ReportDest", page::ReportDest, 1, [](const CRegEditorDlg& d) { return d.SystemNodes[1]; }},
    {"MailList", page::MailList, 1, [](const CRegEditorDlg& d) { return d.SystemNodes[2]; }},
    {"SignalCode", page::SignalCode, 1, [](const CRegEditorDlg& d) { return d.SystemNodes[3]; }},
    {"TermContact", page::TermContact, 1, [](const CRegEditorDlg& d) { return d.ContactNode; }},
    {"InputExp", page::InputExp, 1, [](const CRegEditorDlg& d) { return d.InputNodes[0]; }},
    {"OutputExp", page::OutputExp, 1, [](const CRegEditorDlg& d) { return d.OutputNodes[0]; }},
    {"AccessCtrl", page::AccessCtrl, 1, [](const CRegEditorDlg& d) { return d.CtrlNodes[0].access; }},
    {"UnlockPinSelect", page::UnlockPinSelect, 1,
     [](const CRegEditorDlg& d) { return d.CtrlNodes[0].unlockPin; }},
    {"CardReg", page::CardReg, 1, [](const CRegEditorDlg& d) { return d.CardNode; }},
    {"DisarmPin", page::DisarmPin, 1, [](const CRegEditorDlg& d) { return d.DisarmPinNode; }},
    {"Group", page::Group, 1, [](const CRegEditorDlg& d) { return d.GroupNode; }},
    {"Schedule", page::Schedule, 3, [](const CRegEditorDlg& d) { return d.ScheduleNode; }},
    {"SpecialDay", page::SpecialDay, 3, [](const CRegEditorDlg& d) { return d.SpecialDayNode; }},
    {"EntryExit", page::EntryExit, 3, [](const CRegEditorDlg& d) { return d.EntryExitNode; }},
    {"Lan", page::Lan, 3, [](const CRegEditorDlg& d) { return d.LanMailNode; }},
};

// Every field of the page on screen (its shown tab's too) that takes the focus gets it, in the order the page
// made them, as an operator clicking through them; each gives it up to the next.
void WalkFields(CEditorPage& page) {
    std::vector<QPointer<QWidget>> fields;
    for (QWidget* w : page.Widget()->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) != 0 &&
            w->focusProxy() == nullptr)
            fields.emplace_back(w);
    for (const QPointer<QWidget>& w : fields)
        if (!w.isNull() && w->isVisible() && w->isEnabled())
            w->setFocus(Qt::MouseFocusReason);
}

// The operator goes back to the tree (the field in the page gives up the focus) and picks the node.
void ClickNode(CRegEditorDlg& dlg, ui::TreeItem node) {
    dlg.Tree().Widget()->setFocus(Qt::MouseFocusReason);
    dlg.Tree().SelectItem(node);
}

class PageWalkTest : public EditorFixture, public testing::WithParamInterface<int> {
  protected:
    const PageNode& Page() const { return kPages[GetParam()]; }

    // A registered terminal of the page's mode with a second guard destination, an input and an output
    // device, an access controller and a card mode, so that every page has its node.
    void SetUp() override {
        EditorFixture::SetUp();
        MakeRegisteredTerminal(Page().mode);
        KEIBISAKI_REC rec;
        CKeibisakiTable().InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.KEIBISAKI_NO = "02";
        rec.TENANTO_ID = "0102";
        rec.KEIBISAKI_NAME = "別館";
        rec.KEIBISAKI_RNAME = "ﾍﾞｯｶﾝ";
        rec.START_GARDTIME = "45";
        rec.STOP_GARDTIME = "130";
        ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
        Exec("UPDATE M_KEIBISAKI SET \"UPDATE\" = '20240305101112'");
        Exec(
            "UPDATE M_TERMCONSTRUCT SET TERM_UMU = 1, INDEVICE2_UMU = 1, OUTDEVICE3_UMU = 1, "
            "CARDREADER2_UMU = 1");
        Exec("UPDATE M_KIHON SET CARD_OPEMODE = 1, TELNO = '0312345678'");
    }

    // Every row of every table of the terminal's database and of the terminal list, as text.
    static std::string Contents() {
        std::string all;
        for (DbConnection* conn : {&TermConn, &SystemConn}) {
            const sql::Recordset tables(**conn,
                                        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
            std::vector<std::string> names;
            for (sql::Recordset t = tables; !t.IsEOF(); t.MoveNext())
                names.push_back(t.Field(0).value_or(""));
            for (const std::string& table : names) {
                all += "[" + table + "]\n";
                sql::Recordset rows(**conn, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
                for (; !rows.IsEOF(); rows.MoveNext()) {
                    for (int f = 0; f < rows.FieldCount(); ++f)
                        all += rows.Field(f).value_or("<NULL>") + "|";
                    all += "\n";
                }
            }
        }
        return all;
    }
    static std::string OperationLogText() {
        std::ifstream in(OperationLogPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The walk, the leave by the tree, the walk again and ESC; `spoil` runs on the page before each leave.
    void WalkLeaveAndClose(const std::function<void(CEditorPage&)>& spoil) {
        const std::string before = Contents();
        const std::string logBefore = OperationLogText();
        RunEditor([&](CRegEditorDlg& dlg) {
            const ui::TreeItem node = Page().node(dlg);
            ASSERT_NE(node, 0) << "the tree has the page's node";
            const ui::TreeItem other = Page().page == page::DeviceConfig ? dlg.SharedAreaNode : dlg.TermNode;

            ClickNode(dlg, node);
            ASSERT_EQ(dlg.CurrentPageNumber(), Page().page);
            WalkFields(*dlg.CurrentPage());
            spoil(*dlg.CurrentPage());
            ClickNode(dlg, other);
            EXPECT_EQ(dlg.Tree().GetSelectedItem(), other) << "the page lets the operator go";

            ClickNode(dlg, node);
            ASSERT_EQ(dlg.CurrentPageNumber(), Page().page);
            WalkFields(*dlg.CurrentPage());
            spoil(*dlg.CurrentPage());
            ui::test::PressKey(*dlg.CurrentPage(), ui::Key::Escape);
            EXPECT_TRUE(ui::test::RunUntil([&] { return dlg.IsEnded(); })) << "ESC closes the editor";
        });
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
        EXPECT_EQ(Contents(), before) << "nothing is written";
        EXPECT_EQ(OperationLogText(), logBefore) << "nothing is logged";
    }
};

TEST_P(PageWalkTest, ViewOnlyUserLeavesWithoutAQuestionAndWritesNothing) {
    CurrentUser.USER_KENGEN = 0;
    WalkLeaveAndClose([](CEditorPage&) {});
}

TEST_P(PageWalkTest, UnchangedPageLetsARegisteringUserLeaveWithoutAQuestion) {
    CurrentUser.USER_KENGEN = 1;
    WalkLeaveAndClose([](CEditorPage&) {});
}

// Whatever a view-only user's page holds, leaving and closing it neither asks nor writes: here every field
// of the page gets another text from the program, as a change of its own would give it.
TEST_P(PageWalkTest, ViewOnlyUsersPageHoldingAnEditWritesNothing) {
    CurrentUser.USER_KENGEN = 0;
    WalkLeaveAndClose([](CEditorPage& page) {
        for (const auto& [id, control] : page.Controls())
            if (auto* edit = dynamic_cast<ui::Edit*>(control); edit != nullptr && edit->IsWindowVisible())
                edit->SetWindowText(edit->GetWindowText() == "7" ? "8" : "7");
    });
}

INSTANTIATE_TEST_SUITE_P(EveryPage, PageWalkTest, testing::Range(0, static_cast<int>(std::size(kPages))),
                         [](const testing::TestParamInfo<int>& info) { return kPages[info.param].name; });

}  // namespace
