// A file that appears in the program folder whole or not at all, and never over an existing one: it is
// written under a temporary name beside its place and then linked into place, which fails when a file of
// that name exists by then.
#pragma once

#include <filesystem>

namespace install {

class NewFile {
  public:
    explicit NewFile(std::filesystem::path target);
    ~NewFile();  // removes the temporary file if it was not published
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Where to write the content.
    const std::filesystem::path& TempPath() const { return temp_; }

    // Moves the finished temporary file into place; false when the target exists already (it is left as it
    // is). Throws std::system_error on any other failure.
    bool Publish();

  private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
};

}  // namespace install
