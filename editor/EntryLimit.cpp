/*
 * Works out the number a new guard destination or device takes. It counts what the current
 * terminal already stores, asks for the lowest free number, and passes both through one limit
 * rule. A database error gives kListNotRead, and a full list gives kListFull. The file also shows
 * the limit box and builds its texts.
 */
#include "editor/EntryLimit.h"

#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "db/TermRowCount.h"
#include "db/tables/CKeibisakiTable.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

namespace editor {
namespace {

// The number a new entry takes when `count` entries are stored and `free` is the lowest free number.
int Within(long count, int free, int limit) {
    // With limit 10: count 9 and free 10 give 10, while count 10 gives kListFull. A free number of
    // 0 or 11 also gives kListFull, even when fewer rows are stored.
    return count < limit && free >= 1 && free <= limit ? free : kListFull;
}

int FirstFree(const TERMCONSTRUCT_REC& config, DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Input:
            return FindFreeInputDevNo(config);
        case DeviceKind::Output:
            return FindFreeOutputDevNo(config);
        case DeviceKind::AccessCtrl:
            return FindFreeAccessCtrlNo(config);
        // Any other kind gives 0, which Within turns into kListFull.
        default:
            return 0;
    }
}

}  // namespace

int TakeGuardDestNumber(int limit) {
    try {
        // Both the count and the free number belong to CurrentTerminal.TERM_ID. A sql::Error from
        // either one is reported on TermConn and answered with kListNotRead.
        const long count = CountTermRows(*TermConn, "M_KEIBISAKI", CurrentTerminal.TERM_ID);
        return Within(count, CKeibisakiTable().GetFreeNumber(CurrentTerminal.TERM_ID), limit);
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(TermConn);
        return kListNotRead;
    }
}

int TakeDeviceNumber(DeviceKind kind, int limit) {
    TERMCONSTRUCT_REC config;
    config.TERM_ID = CurrentTerminal.TERM_ID;
    // Any answer other than 1 is treated as not read. The record then gives both the device count
    // and the free slot.
    if (CTermConstructTable().ReadRecord(config) != 1)
        return kListNotRead;
    return Within(CountConfiguredDevices(config, static_cast<int>(kind)), FirstFree(config, kind), limit);
}

void LimitBox(const ui::Window* owner, std::string_view text) {
    ui::MessageBox(owner, text, "確認", ui::mb::Ok | ui::mb::IconQuestion);
}

std::string GuardDestFullText(int terminalMode) {
    return text::StrPrintf("警備先登録件数が最大(%d)に達しています。", GuardDestLimit(terminalMode));
}

std::string InputDevFullText(int terminalMode) {
    return text::StrPrintf("入力装置登録件数が最大(%d)に達しています。", InputDevLimit(terminalMode));
}

// The limit is fixed in this text, unlike the other texts, which take it from the terminal mode.
std::string OutputDevFullText() {
    return "出力装置登録件数が最大(10)に達しています。";
}

std::string AccessCtrlFullText(int terminalMode) {
    return text::StrPrintf("ｱｸｾｽｺﾝﾄﾛｰﾗ登録件数が最大(%d)に達しています。", AccessCtrlLimit(terminalMode));
}

}  // namespace editor
