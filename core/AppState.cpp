/*
 * Defines the program-wide state declared in AppState.h and the terminal mode names captions show.
 */
#include "core/AppState.h"

std::string AppFolder;
std::string ProgramFolder;
std::string FileVersionText;
std::string ProductVersionText;

AppSettings Settings;
USER_REC CurrentUser;
std::array<USER_REC, kUserListCapacity> UserList;

std::string CurrentTermDisplayId;
std::string CurrentTermName;
// Starts at 4, the "none set" value, until a terminal's mode is read.
int CardOpMode = 4;

const char* TerminalModeName(int pcMode) {
    switch (pcMode) {
        case 0:
            return "OLVARモード";
        case 1:
            return "PDモード";
        case 2:
            return "小型送信機モード";
        // Covers 3 and every other value, negative ones included.
        default:
            return "ZUR-2モード";
    }
}
