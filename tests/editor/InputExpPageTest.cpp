// The input expansion device page: 30 inputs and 6 outputs placed by channel, only changed rows written, the
// rows, the configuration flag and the terminal's stamp in one transaction (a save or delete made to fail
// half-way leaves nothing), adding, deleting, the limits and the mode rules, and its report.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CInputExpPage.h"
#include "editor/EditorPages.h"
#include "install/PrintDbInstaller.h"
#include "platform/os/Process.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"

namespace {

using P = CInputExpPage;

// Device 1 is written in SetUp, and each test works on it through the page that InputNodes opens.
// The stored rows use the marker "OLD" in UPDATE, so a check can tell whether a save rewrote a
// row.
class InputExpPageTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        WriteDevice(1);
    }
    // Device n with its rows written backwards and channel 2 of the inputs missing, so that a page that
    // placed rows by read position would show them one row off.
    void WriteDevice(int n, int kind = 1) {
        // n is a single digit in every call here, which gives "I01" to "I09".
        const std::string device = "I0" + std::to_string(n);
        for (int ch = P::kInputs; ch >= 1; --ch) {
            if (ch == 2)
                continue;
            INPUTDEV_REC rec;
            CInputDevTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.SOUCHI_ID = device;
            rec.CHID = static_cast<std::uint8_t>(ch);
            rec.SENCER_NAME = "センサ" + std::to_string(ch);
            rec.ANSER_OUT = "T0101";
            // "OLD" is not a real stamp. A row still holding it after a save was not rewritten.
            rec.UPDATE = "OLD";
            // Channel 3 alone has kind 3, alarm output 1 and mail column 19 set, so the tests can
            // check how each is shown.
            if (ch == 3) {
                rec.INPUT_KIND = 3;
                rec.KEIHO_OUT1 = "T0102";
                rec.MAIL_SEND[19] = 1;
            }
            ASSERT_EQ(CInputDevTable().WriteRecord(&rec), 1);
        }
        for (int ch = P::kOutputs; ch >= 1; --ch) {
            OUTPUTDEV_REC rec;
            COutputDevTable().InitRecord(&rec);
            rec.TERM_ID = kTerm;
            rec.SOUCHI_ID = device;
            rec.CHID = static_cast<std::uint8_t>(ch);
            rec.SETTEN_NAME = "出力" + std::to_string(ch);
            // Output channel 1 uses method 4 with a pulse time of 5. The page shows that time on
            // row 1, while rows with method 1 show none and are locked.
            rec.OUTPUT_METHOD = ch == 1 ? 4 : 1;
            rec.PALSTIME = 5;
            rec.UPDATE = "OLD";
            ASSERT_EQ(COutputDevTable().WriteRecord(&rec), 1);
        }
        // The device's flag and kind are set on every M_TERMCONSTRUCT row. With the default kind,
        // the page's kind combo starts on index 1.
        Exec("UPDATE M_TERMCONSTRUCT SET INDEVICE" + std::to_string(n) + "_UMU = 1, INDEVICE" +
             std::to_string(n) + "_KIND = " + std::to_string(kind));
    }
    static P& Open(CRegEditorDlg& dlg, std::size_t index) {
        dlg.Tree().SelectItem(dlg.InputNodes[index]);
        EXPECT_EQ(dlg.CurrentPageNumber(), page::InputExp);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    // The page of a new device, made by the add command.
    static P& AddDevice(CRegEditorDlg& dlg) {
        // The add command is issued from device 1's page. The new device appears first in the tree
        // as an unnumbered node until it is saved.
        Open(dlg, 0).OnCommand(P::IDC_ADD, ui::Notify::Clicked);
        ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.InputNodes[0]) == "00 新規入力装置"; });
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(id));
    }
    // A cell changed as the operator changes it: the grid reports the change.
    static void Change(P& page, int id, int col, int row, const std::string& value) {
        Grid(page, id).SetCellText(col, row, value);
        // Only col and row are filled in, which is what the page reads from a CellChanged event.
        ui::GridEventArgs e{.col = col, .row = row};
        page.OnGridEvent(id, ui::GridEvent::CellChanged, e);
    }
    void Save(P& page) {
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
    }
    std::string Input(const std::string& columns, const char* device, int ch) {
        return Scalar(
                   "SELECT " + columns + " FROM M_INPUTDEV WHERE TERM_ID = ? AND SOUCHI_ID = ? AND CHID = ?",
                   {kTerm, device, std::to_string(ch)})
            .value_or("<none>");
    }
    std::string Output(const std::string& columns, const char* device, int ch) {
        return Scalar(
                   "SELECT " + columns + " FROM M_OUTPUTDEV WHERE TERM_ID = ? AND SOUCHI_ID = ? AND CHID = ?",
                   {kTerm, device, std::to_string(ch)})
            .value_or("<none>");
    }
    // The count comes back as text, for example "30".
    std::string Rows(const char* table, const char* device) {
        return Text(std::string("SELECT COUNT(*) FROM ") + table + " WHERE TERM_ID = ? AND SOUCHI_ID = '" +
                    device + "'");
    }
    // The page's item is LAST_UPDATE9, which is index 8 of CurrentTerminal.LAST_UPDATE.
    std::string ItemStamp() {
        const sql::Recordset rs(*SystemConn, "SELECT LAST_UPDATE9 FROM M_TERMINFO WHERE TERM_ID = ?",
                                {kTerm});
        return rs.Field(0).value_or("");
    }
    std::string OpeLog() const { return text::FromCp932(folder_.Read("OPE/OPE.LOG")); }
};

TEST_F(InputExpPageTest, ShowsRowsByChannelAndSavesOnlyTheChangedOnesWithTheStamp) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        ui::CSpreadSheet& in = Grid(page, P::IDC_INPUTS);
        // Rows are placed by CHID. Channel 2 stays blank and channel 30 lands on row 30, even
        // though the rows were stored backwards.
        EXPECT_EQ(in.GetCellText(P::kName, 1), "センサ1");
        EXPECT_EQ(in.GetCellText(P::kName, 2), "") << "channel 2 has no row";
        EXPECT_EQ(in.GetCellText(P::kName, 3), "センサ3");
        EXPECT_EQ(in.GetCellText(P::kKind, 3), "ｶﾞｰﾄﾞ付き");
        // Alarm output T0102 is split into device "T-01" here, with the channel in the next
        // column.
        EXPECT_EQ(in.GetCellText(P::kOut1Device, 3), "T-01");
        EXPECT_EQ(in.GetCellText(P::kMail1 + 19, 3), "1") << "every mail column in every mode";
        EXPECT_EQ(in.GetCellText(P::kName, 30), "センサ30");
        ui::CSpreadSheet& out = Grid(page, P::IDC_OUTPUTS);
        EXPECT_EQ(out.GetCellText(1, 1), "出力1");
        EXPECT_EQ(out.GetCellText(3, 1), "5秒");
        EXPECT_EQ(out.GetCellText(3, 2), "なし");
        EXPECT_TRUE(out.IsCellLocked(3, 2));
        EXPECT_EQ(ui::test::ReadControl(page, P::IDC_KIND).selected, 1);
        EXPECT_FALSE(page.IsModified());

        // The name is 14 full-width characters, 28 bytes in CP932. The field holds 24 bytes, so 12
        // characters are kept.
        Change(page, P::IDC_INPUTS, P::kName, 3, "正面玄関の開閉センサ（北側）");
        Change(page, P::IDC_INPUTS, P::kKind, 3, "開始/解除");
        Change(page, P::IDC_INPUTS, P::kOut2Device, 30, "T-01");
        Change(page, P::IDC_INPUTS, P::kOut2Device + 1, 30, "03");
        // List index 2 on output row 1's method cell clears the pulse time and locks it.
        ASSERT_TRUE(ui::test::ChooseGridListItem(page, P::IDC_OUTPUTS, 2, 1, 2));  // 警報発生後連続
        EXPECT_EQ(out.GetCellText(3, 1), "なし");
        EXPECT_TRUE(out.IsCellLocked(3, 1));
        ASSERT_TRUE(ui::test::ChooseComboItem(page, P::IDC_KIND, 2));
        Save(page);
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(script_.Calls().size(), 1u);
    // 24 bytes of CP932: the name is cut on a character boundary.
    EXPECT_EQ(Input("SENCER_NAME", "I01", 3), "正面玄関の開閉センサ（北");
    // Kind "開始/解除" is stored as 4. The answer output is kept, and the empty signals are written as
    // underscores: 3 for HASSEI_SINGO and 2 for SUB_SINGO.
    EXPECT_EQ(Input("INPUT_KIND || '/' || ANSER_OUT || '/' || HASSEI_SINGO || SUB_SINGO", "I01", 3),
              "4/T0101/_____");
    EXPECT_EQ(Input("KEIHO_OUT2", "I01", 30), "T0103");
    EXPECT_EQ(Input("\"UPDATE\"", "I01", 1), "OLD") << "an unchanged row is not written";
    // No 5 appears in the result, so the pulse time was dropped with the lock. The chosen index 2
    // leads the string as method 3.
    EXPECT_EQ(
        Output("OUTPUT_METHOD || PALSTIME_KIND || PALSTIME || OUTPUT_FACTOR || OUTPUT_STOP_FACTOR", "I01", 1),
        "30010");
    EXPECT_EQ(Output("\"UPDATE\"", "I01", 2), "OLD");
    // "12" is the flag 1 followed by the new kind 2.
    EXPECT_EQ(Text("SELECT INDEVICE1_UMU || INDEVICE1_KIND FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "12");
    // The stamp of a rewritten row is the same value written to LAST_UPDATE9 and kept in
    // CurrentTerminal.
    const std::string stamp = Input("\"UPDATE\"", "I01", 3);
    EXPECT_EQ(ItemStamp(), stamp) << "the item stamp commits with the rows";
    EXPECT_EQ(CurrentTerminal.LAST_UPDATE[8], stamp);
    EXPECT_NE(OpeLog().find("入力増設装置（入力）更新"), std::string::npos);
    EXPECT_NE(OpeLog().find("入力増設装置（出力）更新"), std::string::npos);
}

TEST_F(InputExpPageTest, ASaveThatFailsHalfWayLeavesNothing) {
    const struct {
        const char* name;
        std::function<void()> fault;
        const char* message;
    } cases[] = {
        {"output row", [this] { FailOn("UPDATE", "M_OUTPUTDEV"); },
         "接点出力情報テーブルの更新に失敗しました。"},
        {"configuration", [this] { FailOn("UPDATE", "M_TERMCONSTRUCT"); },
         "送信機機器構成情報テーブルの更新に失敗しました。"},
        {"terminal list",
         [] {
             // M_TERMINFO is reached through SystemConn, so its trigger is created there and not
             // through Exec.
             SystemConn->Execute(
                 "CREATE TEMP TRIGGER fail_terminfo BEFORE UPDATE ON M_TERMINFO BEGIN SELECT "
                 "RAISE(ABORT, 'injected fault'); END");
         },
         "送信機情報テーブルの更新に失敗しました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg, 0);
            Change(page, P::IDC_INPUTS, P::kName, 1, "廊下");
            Change(page, P::IDC_OUTPUTS, 1, 2, "警報灯");
            Save(page);
            EXPECT_TRUE(page.IsModified());
        });
        // Two boxes: the confirmation, then the failure message of this case.
        ASSERT_EQ(script_.Calls().size(), before + 2);
        EXPECT_EQ(script_.Calls()[before + 1].text, c.message);
        // The input row comes back untouched even though every fault is on a different table.
        EXPECT_EQ(Input("SENCER_NAME || \"UPDATE\"", "I01", 1), "センサ1OLD") << "the input went back too";
        EXPECT_EQ(Output("SETTEN_NAME", "I01", 2), "出力2");
        EXPECT_EQ(ItemStamp(), "");
        EXPECT_EQ(CurrentTerminal.LAST_UPDATE[8], "");
        // The triggers made by FailOn are dropped by name, so the next case runs with only its own
        // fault.
        for (const char* trigger : {"fail_UPDATE_M_OUTPUTDEV", "fail_UPDATE_M_TERMCONSTRUCT"})
            Exec(std::string("DROP TRIGGER IF EXISTS ") + trigger);
        SystemConn->Execute("DROP TRIGGER IF EXISTS fail_terminfo");
    }
    EXPECT_NE(OpeLog().find("異常"), std::string::npos);
}

TEST_F(InputExpPageTest, NewDeviceTakesTheLowestFreeNumberWithAllItsRows) {
    // Devices 1 and 3 exist, so the new device takes 2.
    WriteDevice(3);
    RunEditor([&](CRegEditorDlg& dlg) {
        P& fresh = AddDevice(dlg);
        // An unsaved device cannot be deleted or printed.
        EXPECT_FALSE(ui::test::ReadControl(fresh, P::IDC_DELETE).enabled);
        EXPECT_FALSE(ui::test::ReadControl(fresh, ids::IDC_PRINT).enabled);
        EXPECT_EQ(ui::test::ReadControl(fresh, P::IDC_KIND).selected, 0);
        EXPECT_EQ(Grid(fresh, P::IDC_INPUTS).GetCellText(P::kArea, 30), "01");
        ASSERT_TRUE(ui::test::ChooseComboItem(fresh, P::IDC_KIND, 2));
        Save(fresh);
        EXPECT_FALSE(fresh.IsModified());
        ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.InputNodes[1]) == "02"; });
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.InputNodes[1]), "02");
    });
    // The first save writes all 30 input rows and all 6 output rows. Unset signals are padded with
    // underscores, 3 + 3 + 2 = 8.
    EXPECT_EQ(Rows("M_INPUTDEV", "I02"), "30");
    EXPECT_EQ(Rows("M_OUTPUTDEV", "I02"), "6");
    EXPECT_EQ(Input("ERIANO || '/' || HASSEI_SINGO || FUKKYU_SINGO || SUB_SINGO", "I02", 30), "01/________");
    EXPECT_EQ(Text("SELECT INDEVICE2_UMU || INDEVICE2_KIND FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "12");
    EXPECT_NE(OpeLog().find("入力増設装置追加"), std::string::npos);
}

TEST_F(InputExpPageTest, AFailedFirstSaveOfANewDeviceLeavesNoRow) {
    // The first save fails on the configuration update. Neither input nor output rows remain for
    // I02, and its flag stays 0.
    FailOn("UPDATE", "M_TERMCONSTRUCT");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& fresh = AddDevice(dlg);
        Change(fresh, P::IDC_INPUTS, P::kName, 1, "窓");
        Save(fresh);
        EXPECT_TRUE(fresh.IsModified());
    });
    EXPECT_EQ(Rows("M_INPUTDEV", "I02"), "0");
    EXPECT_EQ(Rows("M_OUTPUTDEV", "I02"), "0");
    EXPECT_EQ(Text("SELECT INDEVICE2_UMU FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "0");
}

TEST_F(InputExpPageTest, AlarmOutputFaultInTheLastRowsStopsTheSaveBeforeTheQuestion) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        // Channel 04 on T-01 is past the range of 1 to 3 that the message gives. The check stops
        // the save before the question, moves the active row to 25 and leaves the stored row as it
        // was.
        Change(page, P::IDC_INPUTS, P::kOut1Device, 25, "T-01");
        Change(page, P::IDC_INPUTS, P::kOut1Device + 1, 25, "04");
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(Grid(page, P::IDC_INPUTS).GetActiveRow(), 25);
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "警報出力先1:チェネルＩＤの範囲は1～3までです。");
    EXPECT_EQ(Input("KEIHO_OUT1", "I01", 25), "_____");
}

TEST_F(InputExpPageTest, DeleteRemovesInputsOutputsAndFlagTogether) {
    for (const bool failing : {true, false}) {
        // The first pass installs the fault, and the second drops it by the name FailOn gives it.
        if (failing)
            FailOn("UPDATE", "M_TERMCONSTRUCT");
        else
            Exec("DROP TRIGGER fail_UPDATE_M_TERMCONSTRUCT");
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg, 0);
            script_.Answer(ui::IDYES);
            ui::test::PressKey(page, ui::Key::F4);
            if (!failing) {
                EXPECT_FALSE(ui::test::ReadControl(page, ids::IDC_SAVE).enabled);
                EXPECT_TRUE(ui::test::ReadControl(page, P::IDC_ADD).enabled);
                ui::test::RunUntil([&] { return dlg.InputNodes[0] == 0; });
                EXPECT_EQ(dlg.InputNodes[0], 0u);
            }
        });
        // After the failed delete, all 29 stored inputs (channel 2 never existed), the 6 outputs
        // and the flag remain.
        EXPECT_EQ(Rows("M_INPUTDEV", "I01"), failing ? "29" : "0");
        EXPECT_EQ(Rows("M_OUTPUTDEV", "I01"), failing ? "6" : "0");
        EXPECT_EQ(Text("SELECT INDEVICE1_UMU FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), failing ? "1" : "0");
    }
    // Call 0 comes from the failing pass. The delete question defaults to No.
    EXPECT_EQ(script_.Calls()[0].text, "入力増設装置(接点入出力)を削除します。よろしいですか？");
    EXPECT_EQ(script_.Calls()[0].defaultResult, ui::IDNO);
    EXPECT_NE(OpeLog().find("入力増設装置削除"), std::string::npos);
}

TEST_F(InputExpPageTest, LimitsAndModes) {
    const struct {
        int mode;
        int devices;
        const char* full;
    } cases[] = {{0, 10, "入力装置登録件数が最大(10)に達しています。"},
                 {2, 1, "入力装置登録件数が最大(1)に達しています。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode 0 allows 10 devices and mode 2 allows 1. Marking that many present makes add show
        // the limit box.
        MakeTerminal(c.mode);
        for (int n = 1; n <= c.devices; ++n)
            Exec("UPDATE M_TERMCONSTRUCT SET INDEVICE" + std::to_string(n) + "_UMU = 1");
        const std::size_t before = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg, 0);
            page.OnCommand(P::IDC_ADD, ui::Notify::Clicked);
            ASSERT_EQ(script_.Calls().size(), before + 1);
            EXPECT_EQ(script_.Calls()[before].text, c.full);
            const bool small = c.mode == 2;
            // Mode 2 also disables add and the kind combo.
            EXPECT_EQ(ui::test::ReadControl(page, P::IDC_ADD).enabled, !small);
            EXPECT_EQ(ui::test::ReadControl(page, P::IDC_KIND).enabled, !small);
            ui::CSpreadSheet& in = Grid(page, P::IDC_INPUTS);
            in.SelectColumn(P::kOut1Device + 1);
            in.SelectRow(1);
            // In mode 0, channel list index 15 gives "15". In mode 2, index 4 does not give "04".
            in.SetListIndex(small ? 4 : 15);
            EXPECT_EQ(in.GetCellText(P::kOut1Device + 1, 1) == (small ? "04" : "15"), !small)
                << "channels: " << in.GetCellText(P::kOut1Device + 1, 1);
            in.SetListIndex(0);
            EXPECT_EQ(in.GetCellText(P::kOut1Device + 1, 1), "") << "a channel can be cleared";
            in.SelectColumn(P::kOut1Device);
            in.SetListIndex(2);
            EXPECT_EQ(in.GetCellText(P::kOut1Device, 1) == "I-01", !small) << "the device list";
        });
    }
}

TEST_F(InputExpPageTest, SignalCodesFollowThePcMode) {
    // The statement has no WHERE on device, so channel 1 of every device gets a one-space
    // HASSEI_SINGO and FUKKYU_SINGO "12".
    Exec("UPDATE M_INPUTDEV SET HASSEI_SINGO = ' ', FUKKYU_SINGO = '12' WHERE CHID = 1");
    for (const int pcMode : {1, 0}) {
        Settings.PcMode = static_cast<std::int16_t>(pcMode);
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Open(dlg, 0);
            ui::CSpreadSheet& in = Grid(page, P::IDC_INPUTS);
            // With PcMode 0 the signal cells are locked and blank, and the save writes underscores
            // for all three codes. With PcMode 1 the space shows and is saved as "___", while "12"
            // is kept.
            EXPECT_EQ(in.IsCellLocked(P::kSignalOn, 1), pcMode == 0);
            EXPECT_EQ(in.GetCellText(P::kSignalOn, 1), pcMode == 0 ? "" : "___");
            EXPECT_EQ(in.GetCellText(P::kSignalOff, 1), pcMode == 0 ? "" : "12");
            Change(page, P::IDC_INPUTS, P::kName, 1, "x");
            Save(page);
        });
        EXPECT_EQ(Input("HASSEI_SINGO || '/' || FUKKYU_SINGO || '/' || SUB_SINGO", "I01", 1),
                  pcMode == 0 ? "___/___/__" : "___/12/__");
    }
}

TEST_F(InputExpPageTest, ViewOnlyUserCanOnlyPrintAndPrintWritesTheReport) {
    const std::string pdfDir = PrintIntoPdfs();
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        // A view-only user gets every edit control disabled and the grids locked, but F9 still
        // prints without any box.
        for (const int id : {ids::IDC_SAVE, int{P::IDC_ADD}, int{P::IDC_DELETE}, int{P::IDC_KIND}})
            EXPECT_FALSE(ui::test::ReadControl(page, id).enabled) << id;
        EXPECT_TRUE(Grid(page, P::IDC_INPUTS).IsCellLocked(P::kName, 1));
        EXPECT_TRUE(Grid(page, P::IDC_OUTPUTS).IsCellLocked(1, 1));
        ui::test::PressKey(page, ui::Key::F9);
    });
    EXPECT_TRUE(script_.Calls().empty()) << script_.Calls().front().text;
    const std::vector<std::string> pdfs = PdfFiles(pdfDir);
    ASSERT_FALSE(pdfs.empty()) << "no report written";
    const std::string& pdf = pdfs.back();
    // The report is converted to text with pdftotext so that the last input row and the last
    // output row can be found in it.
    ASSERT_EQ(os::Process::Run("pdftotext", {"-layout", pdf, pdf + ".txt"}), 0);
    std::ifstream in(pdf + ".txt");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("センサ30"), std::string::npos);
    EXPECT_NE(text.find("出力6"), std::string::npos);
}

TEST_F(InputExpPageTest, PrintAsksForASaveWhileModified) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Open(dlg, 0);
        Change(page, P::IDC_OUTPUTS, 1, 1, "y");
        // Printing while modified only shows the save-first box.
        ui::test::PressKey(page, ui::Key::F9);
    });
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "データを保存してから印刷を実行してください。");
}

}  // namespace
