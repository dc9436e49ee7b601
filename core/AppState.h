// Program-wide state of the shell: written on the user-interface thread, read everywhere.
#pragma once

#include <array>
#include <string>

#include "core/AppSettings.h"
#include "core/UserRec.h"

// The data folder, with its trailing '/': the settings file, MDB/, OPE/, COMM/, FTP/, RIREKI/, ERR/, the
// logs. Every file the program writes or reads as data starts here. It is the folder named at start, else the
// program's own folder.
extern std::string AppFolder;
// The folder of the program file, with its trailing '/'. The program's own files (the report application, the
// help pages) are found only here, never in the data folder.
extern std::string ProgramFolder;
extern std::string FileVersionText;
extern std::string ProductVersionText;

extern AppSettings Settings;
extern USER_REC CurrentUser;                              // empty USER_NAME: nobody logged in
extern std::array<USER_REC, kUserListCapacity> UserList;  // listed accounts, unused entries empty

// The selected terminal's display ID and name. The terminal itself is CurrentTerminal of the terminal list
// (db/TermList.h), whose TERM_ID is empty while none is selected.
extern std::string CurrentTermDisplayId;  // "%-2.2s-%-6.6s" of the ID
extern std::string CurrentTermName;

// The card operation mode of the selected terminal: 0-3 a mode, 4 none set, -1 the terminal has no basic
// data row. The registration editor refreshes it on every selection of its tree.
extern int CardOpMode;

// The name of a terminal mode as captions show it; any value beyond 2 is the fourth mode.
const char* TerminalModeName(int pcMode);
