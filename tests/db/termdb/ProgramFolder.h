// A temporary program folder with its MDB/ sub-folder, set as AppFolder for the test case; TermConn is
// emptied on both ends so that no test sees another's connection.
#pragma once

#include <string>

#include "TempDir.h"

class ProgramFolder {
  public:
    explicit ProgramFolder(bool withMdbFolder = true);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string TermDbPath(const std::string& termId) const;
    const std::filesystem::path& Root() const { return dir_.Path(); }

  private:
    TempDir dir_;
};
