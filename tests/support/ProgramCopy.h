// What the build made and another user's program runs or loads (the report application, a test's peer
// program, the card libraries), copied where that user may reach it, as the README's team set-up installs the
// program: the build folder may lie inside one that others may not enter (a checkout in a home folder or in a
// private temporary folder). The copies go into a fresh folder of this user's in the temporary folder, mode
// 0755, that no one else may write; each is a new file of its own (never one found at its name) that every
// user may read and run and no one may write (0555), whatever the build's umask made of the original. The
// folder goes with the object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class ProgramCopy {
  public:
    // Copies each of `files` into the folder under its own name.
    explicit ProgramCopy(const std::vector<std::filesystem::path>& files);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    // Empty when the folder was made and every file copied; else what failed.
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // The copy of the file named `name`.
    std::filesystem::path Path(const std::string& name) const { return folder_ / name; }

  private:
    void Copy(const std::filesystem::path& from);

    std::filesystem::path folder_;
    std::string error_;
};
