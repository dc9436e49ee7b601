// A PDF report file that appears in its folder only whole. It is written into a file of the folder that has
// no name yet (where the file system cannot make one, into a hidden temporary name), and takes the first free
// report name "<macro>-<nnnn>.pdf" only once it is complete and on disk: a run that fails or is killed on the
// way leaves no report file behind, and no reader ever sees half a report under a report's name.
#pragma once

#include <QFile>
#include <optional>
#include <string>

#include "platform/os/FileOpen.h"

namespace report {

class PdfFile {
  public:
    PdfFile() = default;
    // Drops the file unless it was published.
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Makes the file to write in `folder`, walked to once as the door of shared folders walks (another user's
    // link on the way is not followed): the report is named in that same folder. False when none can be made
    // there.
    bool Create(const std::string& folder, const std::string& macro);
    // Where the report is written, while the file is open.
    QIODevice& Device() { return file_; }
    // After the report was written: puts it on disk and gives it its report name (two runs never take one
    // name). The path; nothing when it could not be completed or named (the file is dropped then).
    std::optional<std::string> Publish();

  private:
    // The open file; it counts the bytes the report gave it and remembers a write it did not take whole,
    // which the writer of the report does not look at.
    class CountedFile : public QFile {
      public:
        qint64 Offered() const { return offered_; }
        bool Refused() const { return refused_; }

      protected:
        qint64 writeData(const char* data, qint64 len) override;

      private:
        qint64 offered_ = 0;
        bool refused_ = false;
    };

    // Whether every byte the report gave the file is on disk.
    bool WrittenWhole();
    void Drop();

    std::string folder_;
    os::UniqueFd folderFd_;
    std::string macro_;
    std::string tempName_;  // empty while the file has no name
    int fd_ = -1;
    CountedFile file_;
};

}  // namespace report
