// The own contacts page in the editor: the transmitter's inputs and outputs loaded, edited, saved by changed
// row in one transaction, the alarm-output checks, and the mode rules.
#include <string>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CTermContactPage.h"
#include "editor/EditorPages.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

using P = CTermContactPage;

// Fixture for the own contacts page tests. Before each test, every input and output channel of
// transmitter T01 on kTerm is written with a fixed UPDATE stamp, so a row the save rewrote can be
// told from one it left alone.
class ContactPageTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        WriteRows();
    }
    // Input 1 gets a name, kind 3, first alarm output T0103, and non-activity kind 1 with time 47;
    // the other inputs keep InitRecord's values. Output 1 uses method 4 and the others use 3, all
    // with pulse 59. SimpleModes calls this again after making a new terminal.
    void WriteRows() {
        for (int ch = 1; ch <= P::kInputs; ++ch) {
            INPUTDEV_REC rec;
            CInputDevTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.SOUCHI_ID = "T01";
            rec.CHID = static_cast<std::uint8_t>(ch);
            rec.UPDATE = "20200101000000";
            if (ch == 1) {
                rec.SENCER_NAME = "玄関";
                rec.INPUT_KIND = 3;
                rec.KEIHO_OUT1 = "T0103";
                rec.MIDOSA_KIND = 1;
                rec.MIDOSA_JIKAN = 47;
            }
            ASSERT_EQ(CInputDevTable().WriteRecord(&rec), 1);
        }
        for (int ch = 1; ch <= P::kOutputs; ++ch) {
            OUTPUTDEV_REC rec;
            COutputDevTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.SOUCHI_ID = "T01";
            rec.CHID = static_cast<std::uint8_t>(ch);
            rec.OUTPUT_METHOD = ch == 1 ? 4 : 3;
            rec.PALSTIME = 59;
            rec.UPDATE = "20200101000000";
            ASSERT_EQ(COutputDevTable().WriteRecord(&rec), 1);
        }
    }
    P& Open(CRegEditorDlg& dlg) {
        dlg.Tree().SelectItem(dlg.ContactNode);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::TermContact);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(id));
    }
    // A cell changed as the operator changes it: the grid reports the change.
    static void Change(P& page, int id, int col, int row, const std::string& value) {
        ui::CSpreadSheet& grid = Grid(page, id);
        grid.SetCellText(col, row, value);
        ui::GridEventArgs e{.col = col, .row = row};
        page.OnGridEvent(id, ui::GridEvent::CellChanged, e);
    }
    // Reads every input row of kTerm/T01 in one call, with the key given in the first element, and
    // returns channel ch (1-based).
    INPUTDEV_REC Input(int ch) {
        std::array<INPUTDEV_REC, 15> recs{};
        recs[0].TERM_ID = kTerm;
        recs[0].SOUCHI_ID = "T01";
        EXPECT_EQ(CInputDevTable().ReadAllRecords(recs), 1);
        return recs[static_cast<std::size_t>(ch - 1)];
    }
    // Does the same for the three output rows.
    OUTPUTDEV_REC Output(int ch) {
        std::array<OUTPUTDEV_REC, 3> recs{};
        recs[0].TERM_ID = kTerm;
        recs[0].SOUCHI_ID = "T01";
        EXPECT_EQ(COutputDevTable().ReadAllRecords(recs), 1);
        return recs[static_cast<std::size_t>(ch - 1)];
    }
};

TEST_F(ContactPageTest, ShowsTheStoredRows) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        ui::CSpreadSheet& in = Grid(page, P::IDC_INPUTS);
        EXPECT_EQ(in.GetCellText(P::kName, 1), "玄関");
        EXPECT_EQ(in.GetCellText(P::kName, 2), "") << "a name of only _ shows empty";
        // The stored input kind 3 shows as ｶﾞｰﾄﾞ付き.
        EXPECT_EQ(in.GetCellText(P::kKind, 1), "ｶﾞｰﾄﾞ付き") << "a stored 3";
        // The stored T0103 shows split into a device cell, T-01, and a channel cell, 03.
        EXPECT_EQ(in.GetCellText(P::kOut1Device, 1), "T-01");
        EXPECT_EQ(in.GetCellText(P::kOut1Device + 1, 1), "03");
        // Non-activity kind 1 with a stored 47 shows as 23.5時間.
        EXPECT_EQ(in.GetCellText(P::kNonActivity, 1), "23.5時間");
        EXPECT_TRUE(in.IsCellLocked(P::kSignalOn, 1)) << "mode 0 has no signal codes";
        ui::CSpreadSheet& out = Grid(page, P::IDC_OUTPUTS);
        EXPECT_EQ(out.GetCellText(P::kOutMethod, 1), "警報時ﾊﾟﾙｽ出力");
        EXPECT_EQ(out.GetCellText(P::kOutPulse, 1), "59秒");
        EXPECT_FALSE(out.IsCellLocked(P::kOutPulse, 1));
        // A row whose method is 3 shows no pulse and keeps that cell locked. The pulse cell is
        // open only for the pulse method in row 1.
        EXPECT_EQ(out.GetCellText(P::kOutPulse, 2), "なし");
        EXPECT_TRUE(out.IsCellLocked(P::kOutPulse, 2));
        EXPECT_FALSE(page.IsModified());
        // F2 with nothing changed must not ask anything. The check on script_ after the run proves
        // that no box appeared.
        ui::test::PressKey(page, ui::Key::F2);
    });
    EXPECT_TRUE(script_.Calls().empty());
}

TEST_F(ContactPageTest, SavesOnlyTheChangedRows) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Change(page, P::IDC_INPUTS, P::kName, 2, "");
        Change(page, P::IDC_INPUTS, P::kKind, 2, "開始/解除");
        Change(page, P::IDC_INPUTS, P::kNonActivity, 2, "1日");
        Change(page, P::IDC_INPUTS, P::kOut2Device, 2, "T-01");
        Change(page, P::IDC_INPUTS, P::kOut2Device + 1, 2, "02");
        Change(page, P::IDC_OUTPUTS, P::kOutMethod, 1, "警報発生後連続");
        // Changing the output method away from pulse output clears the pulse at once, before any
        // save.
        EXPECT_EQ(Grid(page, P::IDC_OUTPUTS).GetCellText(P::kOutPulse, 1), "なし");
        EXPECT_TRUE(page.IsModified());
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "更新します。よろしいですか？");
    const INPUTDEV_REC row2 = Input(2);
    // An empty name is stored as 24 underscores.
    EXPECT_EQ(row2.SENCER_NAME, std::string(24, '_'));
    EXPECT_EQ(row2.INPUT_KIND, 4);
    // The day value 1日 is stored as non-activity kind 2 with time 1.
    EXPECT_EQ(row2.MIDOSA_KIND, 2);
    EXPECT_EQ(row2.MIDOSA_JIKAN, 1);
    // The device T-01 and channel 02 are joined back into T0102. The signal fields come back as
    // underscores.
    EXPECT_EQ(row2.KEIHO_OUT2, "T0102");
    EXPECT_EQ(row2.HASSEI_SINGO, "___");
    EXPECT_EQ(row2.SUB_SINGO, "__");
    EXPECT_NE(row2.UPDATE, "20200101000000");
    // Row 1 keeps its fixed stamp, which proves that only changed rows are written.
    EXPECT_EQ(Input(1).UPDATE, "20200101000000") << "an unchanged row is not written";
    EXPECT_EQ(Input(1).INPUT_KIND, 3);
    const OUTPUTDEV_REC out1 = Output(1);
    EXPECT_EQ(out1.OUTPUT_METHOD, 3);
    // With the continuous method, the pulse fields are stored as zero, with output factor 1 and
    // stop factor 0.
    EXPECT_EQ(out1.PALSTIME_KIND, 0);
    EXPECT_EQ(out1.PALSTIME, 0);
    EXPECT_EQ(out1.OUTPUT_FACTOR, 1);
    EXPECT_EQ(out1.OUTPUT_STOP_FACTOR, 0);
    EXPECT_EQ(CurrentTerminal.LAST_UPDATE[7].size(), 14u) << "item 7 stamped";
}

TEST_F(ContactPageTest, AlarmOutputChecksStopTheSaveBeforeTheQuestion) {
    struct Case {
        const char* device;
        const char* channel;
        const char* message;
    };
    // Each case breaks one rule of the second alarm output: a channel above 3, a blank device, or
    // an empty channel.
    const Case cases[] = {
        {"T-01", "04", "警報出力先2:チェネルＩＤの範囲は1～3までです。"},
        {"  ", "01", "警報出力先2:装置ＩＤを選択してください"},
        {"T-01", "", "警報出力先2:チャンネルＩＤを選択してください"},
    };
    for (const Case& c : cases) {
        // Each case opens the editor anew. The box count from before the run shows that exactly
        // one box was added: the check message, with no confirmation question.
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg);
            Change(page, P::IDC_INPUTS, P::kOut2Device, 5, c.device);
            Change(page, P::IDC_INPUTS, P::kOut2Device + 1, 5, c.channel);
            ui::test::PressKey(page, ui::Key::F2);
            EXPECT_TRUE(page.IsModified());
            // A refused save leaves the edits pending and moves the active row to row 5, the row
            // at fault.
            EXPECT_EQ(Grid(page, P::IDC_INPUTS).GetActiveRow(), 5);
        });
        ASSERT_EQ(script_.Calls().size(), before + 1) << c.message;
        EXPECT_EQ(script_.Calls()[before].text, c.message);
    }
    // None of the refused saves wrote anything, so row 5's second output is still five
    // underscores.
    EXPECT_EQ(Input(5).KEIHO_OUT2, "_____");
}

TEST_F(ContactPageTest, FailedWriteLeavesEveryRowAsItWas) {
    // The temporary trigger aborts any update of channel 3, so the save fails partway through the
    // changed rows.
    Exec(
        "CREATE TEMP TRIGGER fail_row3 BEFORE UPDATE ON M_INPUTDEV WHEN NEW.CHID = 3 BEGIN SELECT "
        "RAISE(ABORT, "
        "'injected fault'); END");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        Change(page, P::IDC_INPUTS, P::kName, 2, "廊下");
        Change(page, P::IDC_INPUTS, P::kName, 3, "窓");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified());
    });
    // Two boxes appear: the question, then the failure message.
    ASSERT_EQ(script_.Calls().size(), 2u);
    EXPECT_EQ(script_.Calls()[1].text, "接点入力(送信機)情報テーブルの更新に失敗しました。");
    // Row 2 was written before row 3 failed, yet it reads back unchanged, so both rows were in one
    // transaction that was rolled back.
    EXPECT_EQ(Input(2).SENCER_NAME, std::string(24, '_')) << "row 2 went back with row 3";
    // A failed save leaves update item 7 unstamped.
    EXPECT_EQ(CurrentTerminal.LAST_UPDATE[7], "");
}

TEST_F(ContactPageTest, SimpleModesShowTenInputsAndTwoOutputs) {
    // Terminal type 2 is made and the rows are written again for it.
    MakeTerminal(2);
    WriteRows();
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg);
        ui::CSpreadSheet& in = Grid(page, P::IDC_INPUTS);
        // In this mode, input rows up to 10 stay open, row 11 is locked, and output row 3 is
        // locked too.
        EXPECT_FALSE(in.IsCellLocked(P::kName, 10));
        EXPECT_TRUE(in.IsCellLocked(P::kName, 11));
        EXPECT_TRUE(Grid(page, P::IDC_OUTPUTS).IsCellLocked(P::kOutName, 3));
    });
}

}  // namespace
