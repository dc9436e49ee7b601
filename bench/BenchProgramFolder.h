// A program folder of its own for one benchmark program: a fresh temporary directory with the management
// database installed and connected and an empty MDB folder, AppFolder pointing at it; the connections are
// dropped and the directory removed at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "install/SystemDbInstaller.h"

class BenchProgramFolder {
  public:
    BenchProgramFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilmar-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        AppFolder = root_.string() + "/";
        std::filesystem::create_directories(root_ / "MDB");
        if (!install::SystemDbInstaller::Install(root_) || CDbAccess::ConnectSystemDb() != 1) {
            std::abort();
        }
    }
    ~BenchProgramFolder() {
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn, &CsvConn}) {
            slot->Reset();
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    BenchProgramFolder(const BenchProgramFolder&) = delete;
    BenchProgramFolder& operator=(const BenchProgramFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }

  private:
    std::filesystem::path root_;
};
