// The copy-source chooser over the terminal-name index: listing, the three search conditions, confirming and
// cancelling, and the caption of its second use.
#include <gtest/gtest.h>

#include "core/CCopySourceDlg.h"
#include "core/TermNameIndex.h"
#include "platform/ui/CSpreadSheet.h"
#include "tests/app/termselect/TermSelectFixture.h"

namespace {

using D = CCopySourceDlg;

class CopySourceDlgTest : public TermSelectFixture {
  protected:
    // Replaces the index with four entries. Each id is a two-digit prefix followed by a six-digit
    // number; for example, 02000123 has prefix 02 and number 000123.
    void SetUp() override {
        TermSelectFixture::SetUp();
        ClearTermNameIndex();
        const std::pair<const char*, const char*> entries[] = {{"01000001", "本社ビル"},
                                                               {"01123000", "第二倉庫"},
                                                               {"02000123", "本町店"},
                                                               {"10000123", "倉庫本館"}};
        std::size_t i = 0;
        for (const auto& [id, name] : entries) {
            // Entries are written from index 0 onward, in the order the grid is expected to list
            // them.
            TermNameIndex()[i++] = TermNameEntry{id, name};
        }
    }
    // Collects column 1, the terminal id, of each row from 1 to the row count, so an empty grid
    // yields an empty vector.
    static std::vector<std::string> Rows(ui::Dialog& d) {
        auto& grid = *dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(D::IDC_GRID));
        std::vector<std::string> ids;
        for (int r = 1; r <= grid.GetRowCount(); ++r) {
            ids.push_back(grid.GetCellText(1, r));
        }
        return ids;
    }
    // All three fields are set before every search, so each case replaces the previous conditions,
    // and an empty field imposes no condition.
    static void Search(ui::Dialog& d, const char* prefix, const char* number, const char* name) {
        d.SetDlgItemText(D::IDC_ID_PREFIX, prefix);
        d.SetDlgItemText(D::IDC_ID_NUMBER, number);
        d.SetDlgItemText(D::IDC_NAME, name);
        ui::test::Click(d, D::IDC_SEARCH);
    }
};

TEST_F(CopySourceDlgTest, SearchesTheIndexAndConfirmsARow) {
    CCopySourceDlg dlg;
    RunScreen(dlg, [](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "コピー元選択");
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"01000001", "01123000", "02000123", "10000123"}));
        struct Case {
            const char* prefix;
            const char* number;
            const char* name;
            std::vector<std::string> rows;
        };
        // Prefix "1" is padded to 01 and matches the first two digits of 01000001 and 01123000.
        // Number "123" becomes 000123 and matches the last six digits of 02000123 and 10000123,
        // not 01123000. The name matches any part of the name: 倉庫 is found in 第二倉庫 and 倉庫本館. All
        // three conditions together leave only 10000123.
        const Case cases[] = {
            {"1", "", "", {"01000001", "01123000"}},
            {"", "123", "", {"02000123", "10000123"}},
            {"", "", "倉庫", {"01123000", "10000123"}},
            {"10", "123", "本", {"10000123"}},
            {"", "", "無い", {}},
            {"", "", "", {"01000001", "01123000", "02000123", "10000123"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.prefix) + "/" + c.number + "/" + c.name);
            Search(d, c.prefix, c.number, c.name);
            EXPECT_EQ(Rows(d), c.rows);
        }
        ui::test::Click(d, D::IDC_CLEAR);
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_NAME).text, "");
        EXPECT_EQ(Rows(d).size(), 4u) << "clearing keeps the rows";
        Search(d, "", "", "倉庫");
        // Row 2 of the 倉庫 result is 10000123; F1 confirms it, which sets m_bSelected and
        // m_strTermId.
        dynamic_cast<ui::CSpreadSheet*>(d.GetDlgItem(D::IDC_GRID))->SetActiveCell(1, 2);
        ui::test::PressKey(d, ui::Key::F1);
    });
    EXPECT_EQ(dlg.m_bSelected, 1);
    EXPECT_EQ(dlg.m_strTermId, "10000123");
}

TEST_F(CopySourceDlgTest, CancelAndAnEmptyResultSelectNothing) {
    CCopySourceDlg dlg;
    // m_nTitleMode 1 changes the caption from コピー元選択 to 端末選択.
    dlg.m_nTitleMode = 1;
    RunScreen(dlg, [](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "端末選択");
        Search(d, "", "", "無い");
        // F1 with no row does not end the dialog; only the Escape that follows closes it, leaving
        // nothing selected.
        ui::test::PressKey(d, ui::Key::F1);
        EXPECT_FALSE(d.IsEnded()) << "OK with an empty grid selects nothing";
        ui::test::PressKey(d, ui::Key::Escape);
    });
    EXPECT_EQ(dlg.m_bSelected, 0);
    EXPECT_EQ(dlg.m_strTermId, "");
}

TEST_F(CopySourceDlgTest, IdFieldsTakeDigitsOnlyAndArePaddedWhenLeft) {
    RunScreen<CCopySourceDlg>([](ui::Dialog& d) {
        d.GotoDlgCtrl(D::IDC_ID_PREFIX);
        // The letter is dropped, and leaving the field pads the 7 to 07.
        ui::test::TypeText(d, "a7");
        ui::test::PressKey(d, ui::Key::Enter);
        EXPECT_TRUE(ui::test::ReadControl(d, D::IDC_ID_NUMBER).focused) << "Enter moves on";
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_ID_PREFIX).text, "07");
        // The x is dropped, and the 12 is padded to six digits, 000012, when Shift+Enter leaves
        // the field.
        ui::test::TypeText(d, "12x");
        ui::test::PressKey(d, ui::Key::Enter, true);
        EXPECT_TRUE(ui::test::ReadControl(d, D::IDC_ID_PREFIX).focused) << "Shift+Enter moves back";
        EXPECT_EQ(ui::test::ReadControl(d, D::IDC_ID_NUMBER).text, "000012");
    });
}

}  // namespace
