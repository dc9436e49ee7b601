// The work of the terminal selection that needs no window: switching the current terminal, checking what the
// operator entered for a terminal, registering, renaming and deleting one. Each step either happens whole or
// leaves everything as it was; the screen shows the messages these steps name.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/TermInfoRec.h"

namespace term_select {

// The entry a refused input is about: the screen puts the focus there for the correction.
enum class Entry { None, IdPrefix, IdNumber, Name };

// A message box a step asks the screen to show.
struct Notice {
    std::string text;
    std::string caption;
    unsigned icon = 0;  // ui::mb icon flag
    Entry entry = Entry::None;
};

// ---- Switching the current terminal ----

// Makes `entry` the current terminal of the whole program: CurrentTerminal, the display ID and name, the
// connection TermConn, GuardDestCache/GuardDestCount, DeviceConfig, CardOpMode and Settings.PcMode.
// Everything is read first; only when all of it was read does anything change. On failure the previous
// terminal stays current everywhere (its connection too) and the notice says what failed.
std::optional<Notice> SwitchCurrentTerminal(const TERMINFO_REC& entry);

// ---- Checking the input ----

struct TermInput {
    std::string idPrefix;  // "端末ＩＤ(1)", 2 digits
    std::string idNumber;  // "端末ＩＤ(2)", 6 digits
    std::string tenantId;  // up to 4 characters
    std::string name;
    int mode = 0;  // index of the terminal-mode list = TUHO_MODE
};

// Checks the input of a save and fills TERM_ID, TENANTO_ID, TERM_NAME and TUHO_MODE of `rec`; a new terminal
// also gets every LAST_UPDATE set to `stamp`. `registered` holds the TermCount registered terminals (the
// complete list, whatever a search shows). A refusal leaves `rec` unchanged.
std::optional<Notice> CheckInput(const TermInput& input, bool newTerminal,
                                 std::span<const TERMINFO_REC> registered, const std::string& stamp,
                                 TERMINFO_REC& rec);

// The tenant ID as it is stored: trimmed; empty becomes "____"; 1 to 3 characters are filled up with "_".
std::string NormalisedTenant(std::string_view typed);
// The tenant ID when its field is left after an edit: "%04d" of a number, "____" for anything else.
std::string LeftTenant(std::string_view typed);

// The mode group a copy must stay within: {0, 1} and {2, 3}.
bool SameModeGroup(int a, int b);

// ---- Registering ----

// The two operations of other parts that a registration needs, replaceable so that their failures can be
// tested. The defaults are the real ones.
struct RegisterServices {
    // Writes the M_TERMINFO row and the default records of a new terminal (TermConn on its database), and
    // what `fill` writes (the copy; none when empty) before the row commits: 1 done.
    std::function<int(const TERMINFO_REC&, const std::function<bool()>& fill)> createDefaultRecords;
    // Copies the source terminal's registration data into the new one: non-zero done; reason 1 when no guard
    // destination number was free.
    std::function<int(std::string_view source, std::string_view dest, std::string_view tenant,
                      std::string_view name, int mode, int& reason)>
        copyTermData;
};
RegisterServices DefaultRegisterServices();

// Registers the new terminal `rec`: its database file with all tables, its M_TERMINFO row with the default
// records and, with `copySource` set, a copy of that terminal's data. The row commits last, and the file is
// made under an UnfinishedRegistration mark: a failure anywhere (a failed copy included) or a crash leaves
// neither row nor file. TermConn is left disconnected. nullopt: registered.
std::optional<Notice> RegisterTerminal(const TERMINFO_REC& rec, const std::string& copySource,
                                       const RegisterServices& services);

// ---- Renaming ----

// Stores the new name of `rec` and its LAST_UPDATE1 (stamped by the caller) in the terminal's M_TERMINFO row,
// every other column as it stands, and puts the name into the terminal's basic data: both or neither, a
// failure or a crash included (one transaction over both files). A terminal without its M_TERMINFO row is
// refused. TermConn is left connected to the terminal on success and on a failed write. nullopt: stored.
std::optional<Notice> RenameTerminal(const TERMINFO_REC& rec);

// ---- Deleting ----

// Deletes the terminal's M_TERMINFO row and its database file so that neither survives alone, a crash
// included (CTermInfoTable::DeleteRecord). true: deleted.
bool DeleteTerminal(std::string_view termId);

// ---- The lists ----

// The terminal-list text of an entry's ID: "%-2.2s-%-6.6s".
std::string DisplayId(std::string_view termId);

}  // namespace term_select
