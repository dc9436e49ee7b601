// The rules of the LAN, FTP and mail settings page apart from any screen: what the mail server grid keeps of
// a typed cell, the host names it accepts, the check messages, and when the three rows count as changed.
#pragma once

#include <string>
#include <string_view>

#include "db/tables/CAddressTable.h"
#include "db/tables/CMailTable.h"
#include "db/tables/CNyutaiTable.h"

namespace editor {

struct LanRecords {
    ADDRESS_REC address;
    NYUTAI_REC nyutai;
    MAIL_REC mail;
};

// A name, account or password cell: cut before its first character outside "!" to "~" (a blank, a
// double-byte character).
std::string CutToPrintable(std::string_view text);
// A port cell: its leading digits, or, when it begins with ".", its leading dots.
std::string CutPortText(std::string_view text);
// A server name the terminal can resolve: empty, or dot-separated labels of letters, digits and "-" (not at
// either end of a label), at most 253 characters.
bool IsHostName(std::string_view name);

// Check codes 101-116 and their messages; nullptr for any other code.
inline constexpr int kRcvPortBad = 113;
inline constexpr int kSndPortBad = 114;
inline constexpr int kRcvHostBad = 115;
inline constexpr int kSndHostBad = 116;
const char* LanCheckText(int code);

// Whether any field the page edits differs: addresses byte by byte, numbers and flags by value, texts as
// strings, each of the four SMTP flags. The entry/exit columns of M_NYUTAI and the stamps are not the page's.
bool LanDiffers(const LanRecords& a, const LanRecords& b);

}  // namespace editor
