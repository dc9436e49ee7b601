// A second program printing from the same data folder, as an operator's second instance does: fills the
// signal code report's work table with one terminal's row and has it printed, through the program's own
// report runner. The report application is the one of the program folder, which is the data folder unless
// one is named apart.
//
//   test_print_peer <data folder> <terminal ID as shown> <terminal name> [<program folder>]
//
// Exit status 0 printed, 1 not, 2 a bad command line.
#include <string>

#include "core/AppState.h"
#include "platform/text/Text.h"
#include "print/ReportScript.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        return 2;
    }
    AppFolder = std::string(argv[1]) + "/";
    ProgramFolder = argc == 5 ? std::string(argv[4]) + "/" : AppFolder;
    ReportRow row{argv[2], argv[3]};
    for (int code = 1; code <= 48; ++code) {
        row.push_back(text::StrPrintf("%03d", 100 + code));
    }
    return RunReportScript(ReportScript().Table("T_SIG", {row}).Macro("M_Sig")) == 1 ? 0 : 1;
}
