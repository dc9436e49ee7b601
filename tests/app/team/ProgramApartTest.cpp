// The program and a team's data kept apart, as the README sets a team up: the program files copied into a
// folder of root's (mode 0755) that every member runs, and a data folder made by quilmar_install and given to
// the team's group with the README's commands. A member may change everything of the data folder and nothing
// that another member's program runs or loads: what he puts into the data folder (a report application, the
// card libraries) is never run or loaded, whoever prints or opens the card page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ProgramCopy.h"

namespace {

namespace fs = std::filesystem;

// What the README copies into the program folder: the program, the report application, the two libraries
// and the help pages.
constexpr const char* kProgramFiles[] = {"Quilmar", "QuilmarReport", "libQuoril.so", "libTavrix.so"};

struct Output {
    int code = -1;
    std::string text;  // standard output and error together
};

// Runs a shell command line (a test's own, with paths of its temporary folder only).
Output RunShell(const std::string& command) {
    Output out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        out.text.append(buf, n);
    }
    const int status = ::pclose(pipe);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's inode, owner, mode, size and time of last change: what any write, replacement or change of mode
// alters.
std::string Identity(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "missing";
    }
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) +
           " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
}

fs::path BuiltProgramFolder() {
    return std::getenv("QUILMAR_PROGRAM_DIR");
}

fs::path TestsFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

class ProgramApart : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        std::string pattern = (fs::temp_directory_path() / "quilmar-apart-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
        program_ = root_ / "program";
        data_ = root_ / "data";
        shared_ = root_ / "shared";  // runtime folders, PDF files and the marks of planted programs
        ASSERT_TRUE(fs::create_directory(shared_));
        ASSERT_EQ(::chmod(shared_.c_str(), 0777), 0);

        // The administrator's copy of the program files, root's, mode 0755 (the pages 0644).
        ASSERT_TRUE(fs::create_directory(program_));
        ASSERT_EQ(::chmod(program_.c_str(), 0755), 0);
        for (const char* name : kProgramFiles) {
            fs::copy_file(BuiltProgramFolder() / name, program_ / name);
            ASSERT_EQ(::chmod((program_ / name).c_str(), 0755), 0);
        }
        fs::copy(BuiltProgramFolder() / "HELP", program_ / "HELP", fs::copy_options::recursive);
        ASSERT_EQ(::chmod((program_ / "HELP").c_str(), 0755), 0);
        for (const auto& e : fs::directory_iterator(program_ / "HELP")) {
            ASSERT_EQ(::chmod(e.path().c_str(), 0644), 0);
        }

        // The data folder made whole by the installer and given to the team with the README's commands.
        const Output install = RunShell(Quoted(QUILMAR_INSTALLER) + " " + Quoted(data_.string()));
        ASSERT_EQ(install.code, 0) << install.text;
        const std::string d = Quoted(data_.string());
        const Output share =
            RunShell("chgrp -R " + std::to_string(testuser::kTeam) + " " + d + " && chmod -R g+w,o-rwx " + d +
                     " && find " + d + " -type d -exec chmod g+s {} +");
        ASSERT_EQ(share.code, 0) << share.text;

        // The members run the test's own programs (a print, an open of the card reader) as a member's
        // program does, copied where they may start them, the print's with the libQuoril.so it loads beside
        // it.
        peers_ = std::make_unique<ProgramCopy>(std::vector<fs::path>{
            TestsFolder() / "test_print_peer", TestsFolder() / "test_readerlib_usb_peer",
            BuiltProgramFolder() / "libQuoril.so"});
        ASSERT_EQ(peers_->Error(), "");
    }
    void TearDown() override {
        if (!root_.empty()) {
            std::error_code ec;
            fs::remove_all(root_, ec);
        }
    }

    // Every file and folder of the program folder, the folder itself first.
    std::vector<fs::path> ProgramTree() const {
        std::vector<fs::path> paths{program_};
        for (const auto& e : fs::recursive_directory_iterator(program_)) {
            paths.push_back(e.path());
        }
        return paths;
    }

    std::unique_ptr<ProgramCopy> peers_;
    fs::path root_;
    fs::path program_;
    fs::path data_;
    fs::path shared_;
};

// The second member writes, replaces, renames and deletes what he can of the program folder, and makes new
// files in it: nothing goes through, while the data folder takes what he writes.
TEST_F(ProgramApart, AMemberCanChangeNothingAnotherMembersProgramRunsOrLoads) {
    const std::vector<fs::path> tree = ProgramTree();
    ASSERT_GT(tree.size(), std::size(kProgramFiles) + 2);
    std::vector<std::string> before;
    for (const fs::path& p : tree) {
        before.push_back(Identity(p));
    }
    ForkedChild b([&]() -> int {
        if (!testuser::Become(testuser::kOperatorB, shared_.string())) {
            return 99;
        }
        // He is a member: the data folder is his to write.
        const std::string own = (data_ / "MDB" / "b.txt").string();
        const int fd = ::open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            return 98;
        }
        ::close(fd);
        int breaches = 0;
        const auto breach = [&](const fs::path& p, const char* how) {
            std::fprintf(stderr, "%s went through: %s\n", how, p.c_str());
            ++breaches;
        };
        for (const fs::path& p : tree) {
            const std::string aside = p.string() + ".old";
            if (::rename(p.c_str(), aside.c_str()) == 0) {
                breach(p, "rename");
            }
            if (fs::is_directory(p)) {
                const std::string planted = (p / "libQt6Gui.so.6").string();
                const int made = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
                if (made >= 0) {
                    ::close(made);
                    breach(p, "a new file");
                }
                continue;
            }
            const int w = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
            if (w >= 0) {
                ::close(w);
                breach(p, "a write");
            }
            if (::rename(own.c_str(), p.c_str()) == 0) {
                breach(p, "a replacement");
            }
            if (::unlink(p.c_str()) == 0) {
                breach(p, "a deletion");
            }
            if (::chmod(p.c_str(), 0777) == 0) {
                breach(p, "a change of mode");
            }
        }
        return breaches;
    });
    EXPECT_EQ(b.Wait(60000), 0);
    EXPECT_EQ(ProgramTree(), tree);
    for (std::size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(Identity(tree[i]), before[i]) << tree[i];
    }
}

// The second member puts a report application and both card libraries into the data folder. The first
// member's print runs the report application of the program folder (the report comes out as PDF) and never
// the planted one; the program takes libQuoril.so from its own folder, and the card page's libQuoril.so takes
// libTavrix.so from beside itself: nothing of the data folder is loaded.
TEST_F(ProgramApart, WhatAMemberPutsInTheDataFolderIsNeverRunOrLoaded) {
    const fs::path mark = shared_ / "planted-ran";
    ForkedChild b([&]() -> int {
        if (!testuser::Become(testuser::kOperatorB, shared_.string())) {
            return 99;
        }
        std::ofstream(data_ / "QuilmarReport") << "#!/bin/sh\ntouch " << Quoted(mark.string()) << "\n";
        std::error_code ec;
        fs::copy_file(program_ / "libTavrix.so", data_ / "libTavrix.so", ec);
        fs::copy_file(program_ / "libQuoril.so", data_ / "libQuoril.so", ec);
        return ec || ::chmod((data_ / "QuilmarReport").c_str(), 0775) != 0 ? 1 : 0;
    });
    ASSERT_EQ(b.Wait(30000), 0);

    // The first member prints from the data folder with the report application of the program folder.
    const fs::path pdf = shared_ / "pdf";
    ASSERT_TRUE(fs::create_directory(pdf));
    ASSERT_EQ(::chmod(pdf.c_str(), 0777), 0);
    const std::string peer = peers_->Path("test_print_peer").string();
    ForkedChild prints([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, shared_.string()) ||
            ::setenv("QUILMAR_PDF_DIR", pdf.c_str(), 1) != 0) {
            return 99;
        }
        ::execl(peer.c_str(), peer.c_str(), data_.c_str(), "04-000004", "四番ビル", program_.c_str(),
                static_cast<char*>(nullptr));
        return 98;
    });
    EXPECT_EQ(prints.Wait(120000), 0);
    EXPECT_TRUE(fs::exists(pdf / "M_Sig-0001.pdf"));
    EXPECT_FALSE(fs::exists(mark)) << "the report application of the data folder was run";

    // The loader finds the program's libQuoril.so beside the program file.
    const Output trace = RunShell("LD_TRACE_LOADED_OBJECTS=1 " + Quoted((program_ / "Quilmar").string()));
    EXPECT_NE(trace.text.find("libQuoril.so => " + (program_ / "libQuoril.so").string() + " "),
              std::string::npos)
        << trace.text;

    // The card page on a USB reader: the first member's program opens port 101 through the libQuoril.so of
    // the program folder (no reader is there: the open fails once the USB library is loaded). The loader
    // names each library it loads (LD_DEBUG).
    const fs::path usb = shared_ / "usb";
    const fs::path loads = shared_ / "loads.txt";
    ASSERT_TRUE(fs::create_directory(usb));
    const std::string usbPeer = peers_->Path("test_readerlib_usb_peer").string();
    ForkedChild opens([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, shared_.string()) ||
            ::setenv("QUILMAR_USB_DIR", usb.c_str(), 1) != 0 || ::setenv("LD_DEBUG", "files", 1) != 0) {
            return 99;
        }
        const int in = ::open("/dev/null", O_RDONLY);
        const int err = ::open(loads.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            return 98;
        }
        ::execl(usbPeer.c_str(), usbPeer.c_str(), program_.c_str(), static_cast<char*>(nullptr));
        return 97;
    });
    EXPECT_EQ(opens.Wait(60000), 0);
    const std::string loaded = ReadBytes(loads.string());
    EXPECT_NE(loaded.find("file=" + (program_ / "libTavrix.so").string() + " "), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find(data_.string()), std::string::npos) << loaded;
}

// The PDF folder named by QUILMAR_PDF_DIR is one of the team's, where the second member put his link to the
// first member's private folder on the way: the first member's print writes nothing there (the report is not
// made, as in a folder that cannot be written).
TEST_F(ProgramApart, APdfFolderReachedThroughAMembersLinkGetsNoReport) {
    const fs::path home = shared_ / "homeA";
    const fs::path reports = home / "reports";
    ASSERT_TRUE(fs::create_directory(home));
    ASSERT_TRUE(fs::create_directory(reports));
    for (const fs::path& folder : {home, reports}) {
        ASSERT_EQ(::chown(folder.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
    const fs::path link = shared_ / "pdf";
    ASSERT_EQ(::symlink(home.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), testuser::kOperatorB, testuser::kTeam), 0);

    const std::string peer = peers_->Path("test_print_peer").string();
    ForkedChild prints([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, shared_.string()) ||
            ::setenv("QUILMAR_PDF_DIR", (link / "reports").c_str(), 1) != 0) {
            return 99;
        }
        ::execl(peer.c_str(), peer.c_str(), data_.c_str(), "04-000004", "四番ビル", program_.c_str(),
                static_cast<char*>(nullptr));
        return 98;
    });
    // The print peer has no window to tell the failure in: it ends at the box.
    EXPECT_NE(prints.Wait(120000), 0) << "printed";
    EXPECT_TRUE(fs::is_empty(reports)) << "a report was written into the private folder";
}

}  // namespace
