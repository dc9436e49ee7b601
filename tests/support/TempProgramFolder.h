// A program folder of its own for one test case: a fresh temporary directory that AppFolder and ProgramFolder
// point at while the object lives (a single user's layout: the data beside the program's own files), with
// helpers to put and read files in it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/AppState.h"

class TempProgramFolder {
  public:
    TempProgramFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilmar-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        root_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
        previous_ = AppFolder;
        previousProgram_ = ProgramFolder;
        AppFolder = root_.string() + "/";
        ProgramFolder = AppFolder;
    }
    ~TempProgramFolder() {
        AppFolder = previous_;
        ProgramFolder = previousProgram_;
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

    void Write(const std::string& relative, const std::string& bytes) const {
        const auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(root_ / relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(root_ / relative); }
    // The names of the temporary files ("*.tmp") in the folder `relative`.
    std::vector<std::string> TempFilesIn(const std::string& relative) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(root_ / relative, ec)) {
            if (e.path().extension() == ".tmp") {
                names.push_back(e.path().filename().string());
            }
        }
        return names;
    }

  private:
    std::filesystem::path root_;
    std::string previous_;
    std::string previousProgram_;
};
