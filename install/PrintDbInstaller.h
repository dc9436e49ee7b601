// Creates the print work database MDB/Prt_Data.mdb of a program folder with every work table and the report
// layouts. The work tables hold nothing that outlives a report, and the layouts are installed data like the
// help pages: on a folder that has the file already, missing work tables are added and the layouts are
// brought up to date (in one transaction); rows of the work tables are left as they are.
#pragma once

#include <filesystem>

namespace install {

class PrintDbInstaller {
  public:
    static constexpr const char* kFolder = "MDB";
    static constexpr const char* kFileName = "Prt_Data.mdb";

    // True when the file was created, false when an existing one was brought up to date. Throws sql::Error
    // or std::system_error on failure; a new file is then not left behind, an existing one is unchanged.
    static bool Install(const std::filesystem::path& programDir);
};

}  // namespace install
