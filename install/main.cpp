// quilmar_install <program folder>: lays out the installed data of a program folder — the management
// database, the print work database and the default settings file — where they are missing (the print
// work database gets missing work tables and its layouts refreshed). Run by the build, never by the program;
// the data of files already there is left as it is.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "install/PrintDbInstaller.h"
#include "install/SettingsFileInstaller.h"
#include "install/SystemDbInstaller.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path programDir = argv[1];
    try {
        const bool db = install::SystemDbInstaller::Install(programDir);
        const bool ini = install::SettingsFileInstaller::Install(programDir);
        const bool prt = install::PrintDbInstaller::Install(programDir);
        std::printf("%s/%s: %s\n", install::SystemDbInstaller::kFolder, install::SystemDbInstaller::kFileName,
                    db ? "created" : "kept");
        std::printf("%s: %s\n", install::SettingsFileInstaller::kFileName, ini ? "created" : "kept");
        std::printf("%s/%s: %s\n", install::PrintDbInstaller::kFolder, install::PrintDbInstaller::kFileName,
                    prt ? "created" : "layouts brought up to date");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quilmar_install: %s\n", e.what());
        return 1;
    }
}
