// The report application of the build, linked into a test's program folder beside the print work database
// installed there, so that a print of the screens runs the real report; its PDF files go to pdf/ of the
// folder (QUILMAR_PDF_DIR, set until the test unsets it).
#pragma once

#include <cstdlib>
#include <filesystem>

#include "install/PrintDbInstaller.h"
#include "tests/support/TempProgramFolder.h"

inline void UseReportApp(const TempProgramFolder& folder) {
    install::PrintDbInstaller::Install(folder.Root());
    std::filesystem::create_symlink(
        std::filesystem::path(std::getenv("QUILMAR_PROGRAM_DIR")) / "QuilmarReport",
        folder.Root() / "QuilmarReport");
    std::filesystem::create_directories(folder.Path("pdf"));
    ::setenv("QUILMAR_PDF_DIR", folder.Path("pdf").c_str(), 1);
}
