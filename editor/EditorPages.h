// The editor's pages by page number: each page's factory, so that adding a page to the editor is one entry in
// EditorPages.cpp. A number without an entry shows an empty page area.
#pragma once

#include <memory>

#include "editor/CEditorPage.h"

// Page numbers as the editor's tree uses them.
namespace page {
inline constexpr int DeviceConfig = 1;
inline constexpr int GuardDest = 2;
inline constexpr int SharedArea = 3;
inline constexpr int Line = 4;
inline constexpr int ReportDest = 5;
inline constexpr int MailList = 6;
inline constexpr int TermContact = 7;
inline constexpr int InputExp = 8;
inline constexpr int OutputExp = 9;
inline constexpr int AccessCtrl = 10;
inline constexpr int UnlockPinSelect = 11;
inline constexpr int CardReg = 12;
inline constexpr int DisarmPin = 13;
inline constexpr int Group = 14;
inline constexpr int SignalCode = 16;
inline constexpr int Schedule = 17;
inline constexpr int SpecialDay = 18;
inline constexpr int EntryExit = 19;
inline constexpr int Lan = 20;
}  // namespace page

// A new page object of that number, or nullptr when the editor has no such page.
std::unique_ptr<CEditorPage> MakeEditorPage(int pageNumber);
