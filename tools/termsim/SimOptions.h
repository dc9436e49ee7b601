// Command-line options of the terminal simulator.
#pragma once

#include <map>
#include <set>
#include <string>

namespace termsim {

struct SimOptions {
    std::string link;       // symlink made to the pseudo-terminal (e.g. $QUILMAR_COM_DIR/COM3)
    bool modem = false;     // a Hayes modem front answers before the terminal
    std::string id;         // identification area expected on 128-byte frames; empty accepts any
    std::string records;    // registration image: 112-byte records back to back
    int recordsCount = -1;  // or this many made-up records; neither: the default image
    std::string store;      // where the records of a write are saved (on XWED)
    int historyPages = 3;
    int errorLogPages = 2;
    std::string
        history;  // alarm history: 24-byte entries back to back, four to a page (instead of the pages)
    std::string errorLog;  // error log entries, the same way
    std::string trace;     // one line per frame: "R WORD" received, "S WORD" sent, "M text" modem
    std::string frames;    // every good frame received, whole, as one line of upper-case hexadecimal
    int tickMs = 100;      // the simulator's tick; its re-send wait is 40 ticks

    // Faults: by the count of frames the simulator sends (1 = the first).
    std::set<int> drop, corrupt, noise, length151, split, dscrAt;
    std::set<int> loseAnse;  // by the count of ANSE frames received
    std::map<std::string, std::string>
        answer;  // command word (or its first two letters) -> ANSE2/INFO/DSCR/SILENT
    bool silent = false;
    bool lateLgna = false;  // the first error-log page comes a few ticks after the acknowledgement
    std::set<std::string> modemNoAnswer;  // ATZ, INIT1, INIT2, ATD, ATO
    bool modemNoCarrier = false;
};

// Parses argv; false with a message in `error` on a bad option.
bool ParseOptions(int argc, char** argv, SimOptions& options, std::string& error);
const char* UsageText();

}  // namespace termsim
