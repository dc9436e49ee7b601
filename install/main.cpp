// quilmar_install <data folder>: makes a data folder whole — the management database, the print work
// database, the default settings file and the folders the program writes in — where they are missing (the
// print work database gets missing work tables and its layouts refreshed). Run by the build on the program
// folder (a single user's data folder) and by an administrator on a team's, never by the program; the data
// of files already there is left as it is.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "install/DataFolders.h"
#include "install/PrintDbInstaller.h"
#include "install/SettingsFileInstaller.h"
#include "install/SystemDbInstaller.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dataDir = argv[1];
    try {
        const bool db = install::SystemDbInstaller::Install(dataDir);
        const bool ini = install::SettingsFileInstaller::Install(dataDir);
        const bool prt = install::PrintDbInstaller::Install(dataDir);
        const std::vector<std::string> made = install::DataFolders::Install(dataDir);
        std::printf("%s/%s: %s\n", install::SystemDbInstaller::kFolder, install::SystemDbInstaller::kFileName,
                    db ? "created" : "kept");
        std::printf("%s: %s\n", install::SettingsFileInstaller::kFileName, ini ? "created" : "kept");
        std::printf("%s/%s: %s\n", install::PrintDbInstaller::kFolder, install::PrintDbInstaller::kFileName,
                    prt ? "created" : "layouts brought up to date");
        for (const std::string& folder : made) {
            std::printf("%s/: created\n", folder.c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quilmar_install: %s\n", e.what());
        return 1;
    }
}
