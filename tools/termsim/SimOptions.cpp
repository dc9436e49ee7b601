/*
 * Turns the command line into a SimOptions one argument at a time, stopping at the first bad one
 * with a message in error. Options that take a value read the next argument; numbers go through
 * atoi, so text that is not a number gives 0. Fault options set a flag, map a command word to a
 * scripted answer, or add a frame count to one of the sets that FaultSet picks by name.
 */
#include "SimOptions.h"

#include <cstdlib>
#include <string_view>

namespace termsim {
namespace {

// Maps a counted fault name to the set it fills; any other name gives nullptr, which the caller
// reports as an unknown fault.
std::set<int>* FaultSet(SimOptions& o, std::string_view name) {
    if (name == "drop")
        return &o.drop;
    if (name == "corrupt")
        return &o.corrupt;
    if (name == "noise")
        return &o.noise;
    if (name == "len151")
        return &o.length151;
    if (name == "split")
        return &o.split;
    if (name == "dscr-at")
        return &o.dscrAt;
    if (name == "lose-anse")
        return &o.loseAnse;
    return nullptr;
}

}  // namespace

const char* UsageText() {
    return "termsim --link PATH [--modem] [--id TEXT16] [--records FILE | --records-count N] [--store FILE]\n"
           "        [--history-pages N | --history FILE] [--errorlog-pages N | --errorlog FILE] [--trace "
           "FILE]\n"
           "        [--frames FILE] [--tick-ms N]\n"
           "        [--fault drop:N|corrupt:N|noise:N|len151:N|split:N|dscr-at:N|lose-anse:N]...\n"
           "        [--fault answer:WORD=ANSE2|INFO|DSCR|SILENT]... [--fault silent] [--fault late-lgna]\n"
           "        [--modem-no-answer ATZ|INIT1|INIT2|ATD|ATO]... [--modem-no-carrier]\n";
}

bool ParseOptions(int argc, char** argv, SimOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the following argument; at the end of argv it leaves a message in error and
        // yields an empty string, and the check after the option chain turns that into failure.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return {};
            }
            return argv[++i];
        };
        if (arg == "--link") {
            o.link = value();
        } else if (arg == "--modem") {
            o.modem = true;
        } else if (arg == "--id") {
            o.id = value();
        } else if (arg == "--records") {
            o.records = value();
        } else if (arg == "--records-count") {
            o.recordsCount = std::atoi(value().c_str());
        } else if (arg == "--store") {
            o.store = value();
        } else if (arg == "--history-pages") {
            o.historyPages = std::atoi(value().c_str());
        } else if (arg == "--errorlog-pages") {
            o.errorLogPages = std::atoi(value().c_str());
        } else if (arg == "--history") {
            o.history = value();
        } else if (arg == "--errorlog") {
            o.errorLog = value();
        } else if (arg == "--trace") {
            o.trace = value();
        } else if (arg == "--frames") {
            o.frames = value();
        } else if (arg == "--tick-ms") {
            // A tick below 1 ms, or a value atoi cannot read, becomes 1 ms.
            o.tickMs = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--modem-no-answer") {
            // Repeated --modem-no-answer and --fault options accumulate; repeated single-value
            // options keep the last value.
            o.modemNoAnswer.insert(value());
        } else if (arg == "--modem-no-carrier") {
            o.modemNoCarrier = true;
        } else if (arg == "--fault") {
            const std::string fault = value();
            const auto colon = fault.find(':');
            // Without a colon the whole text is the name, so "silent" works while "drop" alone is
            // refused below.
            const std::string name = fault.substr(0, colon);
            if (name == "silent") {
                o.silent = true;
            } else if (name == "late-lgna") {
                o.lateLgna = true;
            } else if (name == "answer" && colon != std::string::npos) {
                const std::string rest = fault.substr(colon + 1);
                const auto eq = rest.find('=');
                if (eq == std::string::npos) {
                    error = "answer needs WORD=REPLY";
                    return false;
                }
                o.answer[rest.substr(0, eq)] = rest.substr(eq + 1);
            } else if (auto* set = FaultSet(o, name); set != nullptr && colon != std::string::npos) {
                // The count is read after the colon: "drop:3" adds 3 to drop.
                set->insert(std::atoi(fault.c_str() + colon + 1));
            } else {
                error = "unknown fault " + fault;
                return false;
            }
        } else {
            error = "unknown option " + std::string(arg);
            return false;
        }
        if (!error.empty()) {
            return false;
        }
    }
    if (o.link.empty()) {
        error = "--link is required";
        return false;
    }
    return true;
}

}  // namespace termsim
