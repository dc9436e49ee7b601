// The writes of a page's save that touch more than the page's own rows: the device configuration row, which
// several pages share, and the terminal's item stamp in the management database. Both happen inside the
// save's transaction, so that a failure keeps nothing and a success keeps everything.
#pragma once

#include <functional>
#include <string>

#include "db/TermConstructRec.h"

namespace editor {

// Inside the caller's transaction on TermConn: reads the terminal's device configuration row as it stands,
// lets `change` set the columns the page owns, stamps UPDATE and writes the row back, so that what other
// pages wrote in the meantime stays. false when the row could not be read or written; `written` then
// unchanged.
bool UpdateDeviceConfig(const std::function<void(TERMCONSTRUCT_REC&)>& change, const std::string& stamp,
                        TERMCONSTRUCT_REC* written = nullptr);

// One transaction on TermConn with the management database attached: `rows` (the page's writes; nullptr when
// done, else the failing write's box text), then the stamp of registration item `item` on the terminal's
// list row. Nothing is kept unless all of it is. nullptr when committed: CurrentTerminal and its list entry
// then carry the stamp. Otherwise the text of the failing step: rows' own, kTermInfoFailed for the stamp or
// the attach, and for a database error that reached here the text `thrown` holds at that moment (a caller may
// move it along its steps).
inline constexpr const char* kTermInfoFailed = "送信機情報テーブルの更新に失敗しました。";
const char* WriteWithItemStamp(int item, const std::string& stamp, const std::function<const char*()>& rows,
                               const char* const& thrown);

}  // namespace editor
