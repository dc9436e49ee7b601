// A file an administrator made read-only, for the tests of the writers that must leave it as it is: the file
// gets mode 0444, which counts as read-only for every user, root included, and what it holds, its inode and
// its owner are taken at that moment. `Unchanged` then tells whether the same file still stands there whole.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
        ::chmod(path_.c_str(), 0444);
        bytes_ = Read();
        ::stat(path_.c_str(), &st_);
    }

    const std::filesystem::path& Path() const { return path_; }
    const std::string& Bytes() const { return bytes_; }

    ::testing::AssertionResult Unchanged() const {
        struct stat now {};
        if (::stat(path_.c_str(), &now) != 0) {
            return ::testing::AssertionFailure() << path_ << " is gone";
        }
        if (now.st_ino != st_.st_ino || now.st_dev != st_.st_dev) {
            return ::testing::AssertionFailure() << path_ << " is another file now";
        }
        if (now.st_uid != st_.st_uid || now.st_gid != st_.st_gid || now.st_mode != st_.st_mode) {
            return ::testing::AssertionFailure() << path_ << " changed its owner or mode";
        }
        if (Read() != bytes_) {
            return ::testing::AssertionFailure() << path_ << " holds other bytes";
        }
        return ::testing::AssertionSuccess();
    }

  private:
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path path_;
    std::string bytes_;
    struct stat st_ {};
};
