/*
 * Opens the sample editor at one page of a mode-0 terminal, then fills that terminal's database
 * with rows for mail addresses, unlock PINs, tenant and patrol groups, report phone numbers,
 * device presence and three guard destinations. The editor comes back unopened, so everything
 * written here is in place before the page reads it.
 */
#include "gallery/SampleEditorPages.h"

#include "core/AppState.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "db/tables/CKeibisakiTable.h"
#include "gallery/SampleEditor.h"

#include <string_view>

namespace gallery {

namespace {

// The UPDATE statements change rows that already exist and change nothing where a row is absent.
// Their results are not checked; only the guard destination writes can fail the sample.
bool FillSampleRows() {
    sql::Connection& conn = *TermConn;
    const char* const rows[] = {
        ("UPDATE M_TOKMAIL SET MAIL_ADDRESS = 'keibi@example.jp', KEIBI_TUHOSAKI = 1, TEST_TUHOSAKI = 1 "
         "WHERE MAIL_NO = 1"),
        "UPDATE M_TOKMAIL SET MAIL_ADDRESS = 'kanri@example.jp', TEIDEN_TUHOSAKI = 1 WHERE MAIL_NO = 2",
        "UPDATE M_KAIJYOANSHO SET NAME = '管理会社', ANSHO_NO = '1234' WHERE ERIA_NO = 1",
        "UPDATE M_KAIJYOANSHO SET NAME = '清掃', ANSHO_NO = '98765' WHERE ERIA_NO = 2",
        "UPDATE M_TENANTO_GRP SET GRP_NAME = '東西棟', GRP_ERIA1 = '01', GRP_ERIA2 = '02' WHERE GRP_NO = 1",
        "UPDATE M_JYUNKAI_GRP SET GRP_NAME = '夜間巡回', GRP_ERIA1 = '02' WHERE GRP_NO = 1",
        "UPDATE M_KIHON SET TUHOSAKI_TELNO_A = '0312345678', TUHOSAKI_TELNO_B = '0398765432'",
        "UPDATE M_TERMCONSTRUCT SET TERM_UMU = 1, INDEVICE1_UMU = 1, OUTDEVICE2_UMU = 1",
    };
    for (const char* row : rows)
        conn.Execute(row);
    // Each guard destination starts from InitRecord defaults, and only its number, name, tenant
    // and kind are then set.
    for (const auto& [no, name] :
         {std::pair{"01", "東棟　１１階　中央監視センター　北側通路"}, std::pair{"02", "西棟"},
          std::pair{"03", "共用部　１階　エントランスホール　東側通"}}) {
        KEIBISAKI_REC rec;
        CKeibisakiTable().InitRecord(&rec);
        rec.TERM_ID = CurrentTerminal.TERM_ID;
        rec.KEIBISAKI_NO = no;
        rec.KEIBISAKI_NAME = name;
        rec.TENANTO_ID = "0001";
        rec.KEIBISAKI_KBN = std::string_view(no) == "03" ? 1 : 0;  // the third is a shared area
        // A failed write makes MakeEditorPageSample return nullptr instead of a screen.
        if (CKeibisakiTable().WriteRecord(&rec) != 1)
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<ui::Dialog> MakeEditorPageSample(SampleHost& host, int pageNumber) {
    // The rows are written after the editor object exists but before the runner opens it, and the
    // terminal is always mode 0.
    std::unique_ptr<ui::Dialog> editor = MakeEditorAt(host, 0, pageNumber);
    if (editor == nullptr || !FillSampleRows())
        return nullptr;
    return editor;
}

}  // namespace gallery
