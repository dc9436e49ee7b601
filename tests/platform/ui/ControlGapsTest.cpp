// What the screens ask of the controls beyond their basics: sorted combo and list boxes, focus notifications
// reaching the dialog as commands (a grid's own cell editor and a combo's list being no change of focus), a
// tab chosen through its focus, tree connector lines and whole item names, and a picture area.
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Tree.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ui;

// Each id matches one row of Template and must be unique, because the tests look controls up by
// it.
constexpr int kEdit = 1001;
constexpr int kButton = 1002;
constexpr int kCombo = 1003;
constexpr int kGrid = 1004;
constexpr int kTab = 1005;
constexpr int kList = 1006;
constexpr int kTree = 1007;
constexpr int kPicture = 1008;

// One control of each kind under test. The combo and list carry style::Sort and the tree carries
// style::TreeLines, which the sorting and connector-line tests depend on.
DialogTemplate Template() {
    DialogTemplate t;
    t.id = 150;
    t.caption = "部品";
    t.cx = 320;
    t.cy = 220;
    t.controls = {
        {kEdit, ControlKind::Edit, "", 5, 5, 60, 14, 0},
        {kButton, ControlKind::Button, "F2:保存", 70, 5, 50, 14, 0},
        {kCombo, ControlKind::ComboBox, "", 125, 5, 60, 80, style::Sort},
        {kList, ControlKind::ListBox, "", 190, 5, 60, 40, style::Sort},
        {kGrid, ControlKind::Grid, "", 5, 25, 180, 70, 0},
        {kTab, ControlKind::Tab, "", 190, 50, 120, 40, 0},
        {kTree, ControlKind::Tree, "", 5, 100, 60, 110, style::TreeLines},
        {kPicture, ControlKind::Picture, "", 70, 100, 120, 40, 0},
    };
    return t;
}

class ControlGapsTest : public ::testing::Test {
  protected:
    void SetUp() override { test::TestApp(); }
    // Runs `body` inside the dialog's modal loop, as screens run.
    void RunModal(Dialog& dlg, const std::function<void(Dialog&)>& body) {
        // The hook runs the body from inside the running modal loop, then ends the dialog with
        // IDOK so that DoModal returns.
        test::ModalHook::Push([&](Dialog& d) {
            body(d);
            d.EndDialog(IDOK);
        });
        dlg.DoModal();
    }
};

TEST_F(ControlGapsTest, SortedComboAndListPutAddedItemsInOrder) {
    Dialog dlg(Template());
    ASSERT_TRUE(dlg.Create());
    auto* combo = dynamic_cast<ComboBox*>(dlg.GetDlgItem(kCombo));
    auto* list = dynamic_cast<ListBox*>(dlg.GetDlgItem(kList));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(list, nullptr);
    struct Step {
        const char* text;
        int at;
    };
    // Tracing the steps: "0100" goes before "0200"; "b" goes after both, at 2; "A" goes between
    // the digits and "b", at 2; "0150" goes at 1. The repeated "0100" lands at 1, after its equal.
    const std::vector<Step> steps = {{"0200", 0}, {"0100", 0}, {"b", 2}, {"A", 2}, {"0150", 1}, {"0100", 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(combo->AddString(s.text), s.at);
        EXPECT_EQ(list->AddString(s.text), s.at);
    }
    EXPECT_EQ(test::ReadControl(dlg, kCombo).items,
              (std::vector<std::string>{"0100", "0100", "0150", "0200", "A", "b"}));
    EXPECT_EQ(test::ReadControl(dlg, kList).items, test::ReadControl(dlg, kCombo).items);
    // InsertString ignores the sort style and puts "z" at the index it is given.
    EXPECT_EQ(combo->InsertString(0, "z"), 0) << "InsertString puts it where it is told";
    EXPECT_EQ(combo->GetCurSel(), -1) << "adding selects nothing";
}

TEST_F(ControlGapsTest, FocusChangesReachTheDialogAsCommands) {
    Dialog dlg(Template());
    std::vector<std::string> log;
    const std::vector<std::pair<int, const char*>> named = {
        {kEdit, "edit"}, {kButton, "button"}, {kCombo, "combo"}, {kGrid, "grid"}, {kTab, "tab"}};
    for (const auto& [id, name] : named) {
        const std::string n = name;
        dlg.MapCommand(id, Notify::SetFocus, [&log, n] { log.push_back("+" + n); });
        dlg.MapCommand(id, Notify::KillFocus, [&log, n] { log.push_back("-" + n); });
    }
    dlg.MapGridEvent(kGrid, GridEvent::SetFocus, [&log](GridEventArgs&) { log.push_back("+grid event"); });
    dlg.MapGridEvent(kGrid, GridEvent::KillFocus, [&log](GridEventArgs&) { log.push_back("-grid event"); });
    RunModal(dlg, [&](Dialog& d) {
        auto* grid = dynamic_cast<CSpreadSheet*>(d.GetDlgItem(kGrid));
        grid->SetColumnCount(2);
        grid->SetRowCount(3);
        auto* combo = dynamic_cast<ComboBox*>(d.GetDlgItem(kCombo));
        combo->AddString("ON");
        combo->AddString("OFF");
        dynamic_cast<TabControl*>(d.GetDlgItem(kTab))->InsertItem(0, "警備先");
        // Focus is first put on a known control, and the log is cleared so only the move to the
        // combo is recorded.
        d.GotoDlgCtrl(kButton);
        log.clear();
        d.GotoDlgCtrl(kCombo);
        EXPECT_EQ(log, (std::vector<std::string>{"-button", "+combo"}));

        log.clear();
        ASSERT_TRUE(test::ChooseComboItem(d, kCombo, "OFF"));
        EXPECT_TRUE(log.empty()) << "a choice in the focused combo moves no focus";

        log.clear();
        ASSERT_TRUE(test::TypeIntoGridCell(d, kGrid, 1, 1, "12"));
        // When the grid gains focus for its cell editor, the grid event comes before the command,
        // and the editor's own focus changes produce nothing further.
        EXPECT_EQ(log, (std::vector<std::string>{"-combo", "+grid event", "+grid"}))
            << "the cell editor opening and closing is the grid's own";

        log.clear();
        // false leaves the cell editor open, so the next move starts from inside it and the grid
        // event again comes before the command.
        ASSERT_TRUE(test::TypeIntoGridCell(d, kGrid, 1, 2, "3", false));
        d.GotoDlgCtrl(kTab);  // from inside the cell editor
        EXPECT_EQ(log, (std::vector<std::string>{"-grid event", "-grid", "+tab"}));

        log.clear();
        d.GotoDlgCtrl(kEdit);
        EXPECT_EQ(log, (std::vector<std::string>{"-tab", "+edit"}));
    });
}

TEST_F(ControlGapsTest, TabChosenThroughItsFocusNotifiesItsChange) {
    Dialog dlg(Template());
    int changes = 0;
    dlg.MapCommand(kTab, Notify::SelChange, [&changes] { ++changes; });
    ASSERT_TRUE(dlg.Create());
    auto* tab = dynamic_cast<TabControl*>(dlg.GetDlgItem(kTab));
    tab->InsertItem(0, "1-50");
    tab->InsertItem(1, "51-100");
    tab->SetCurSel(0);
    EXPECT_EQ(changes, 0) << "SetCurSel notifies nothing";
    // Unlike SetCurSel, a focus change that moves the selection raises SelChange once.
    tab->SetCurFocus(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tab->GetCurSel(), 1);
    tab->SetCurFocus(1);
    // There are only two tabs, so index 7 changes nothing, and neither does re-choosing tab 1.
    tab->SetCurFocus(7);
    EXPECT_EQ(changes, 1) << "the tab already chosen, or none: no change";
}

TEST_F(ControlGapsTest, TreeShowsWholeNamesAndConnectorLines) {
    Dialog dlg(Template());
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(true);
    auto* tree = dynamic_cast<Tree*>(dlg.GetDlgItem(kTree));
    const TreeItem root = tree->InsertItem("送信機");
    const std::string longName = "送信機(接点入出力)設定の長い名前";
    tree->InsertItem(longName, root);
    tree->InsertItem("基本データ設定", root);
    tree->Expand(root);
    auto* widget = qobject_cast<QTreeWidget*>(tree->Widget());
    ASSERT_NE(widget, nullptr);
    widget->doItemsLayout();
    const QTreeWidgetItem* item = widget->topLevelItem(0)->child(0);
    const int textWidth = widget->fontMetrics().horizontalAdvance(QString::fromStdString(longName));
    // The column must be at least as wide as the long name's advance in the tree's font, and no
    // eliding is set.
    EXPECT_GE(widget->header()->sectionSize(0), textWidth) << "the name is not cut short";
    EXPECT_EQ(widget->textElideMode(), Qt::ElideNone);

    // The branch area left of the first child: a vertical line runs through it to the next child.
    const QRect rect = widget->visualItemRect(item);
    const QImage image = widget->viewport()->grab().toImage();
    // The background is sampled a full indentation plus 2 pixels left of the child, outside its
    // branch area.
    const QColor background = image.pixelColor(rect.left() - widget->indentation() - 2, rect.top() + 1);
    // The connector runs in the middle of the indentation slot to the left of the child; a 3-pixel
    // strip around it allows for rounding.
    const int lineX = rect.left() - widget->indentation() / 2 - 1;
    int marks = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            marks += image.pixelColor(lineX + dx, y) != background ? 1 : 0;
    }
    // A dotted line is roughly half lit, so requiring more than a third of the row height
    // tolerates the gaps between dots.
    EXPECT_GT(marks, rect.height() / 3) << "a dotted line joins the children";
}

TEST_F(ControlGapsTest, PictureAreaHoldsAnImage) {
    Dialog dlg(Template());
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(true);
    auto* picture = dynamic_cast<Label*>(dlg.GetDlgItem(kPicture));
    ASSERT_NE(picture, nullptr);
    // The process id in the name keeps parallel test runs from writing the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("quilmar-picture-" + std::to_string(::getpid()) + ".png");
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(QColor(49, 106, 197));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
    // A missing file must fail and must leave the area without a picture.
    EXPECT_FALSE(picture->SetPicture(path.string() + ".missing"));
    EXPECT_FALSE(picture->HasPicture());
    EXPECT_TRUE(picture->SetPicture(path.string()));
    EXPECT_TRUE(picture->HasPicture());
    const QImage shown = picture->Widget()->grab().toImage();
    // The image is a single colour, so the centre pixel must match it however the label places or
    // scales the image.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(49, 106, 197));
    std::filesystem::remove(path);
}

}  // namespace
