// OpenDocument against a stand-in xdg-open (the peer under that name, first in PATH).
#include "platform/os/Desktop.h"

#include <fstream>
#include <iterator>

#include "OsTestSupport.h"

namespace {

// SetUp puts a fresh bin folder at the front of PATH, holding a link named xdg-open to the peer
// program, so OpenDocument finds it before any other xdg-open. The env vars tell it where to write
// what it was given and which exit code to return. An unset PATH is kept as "", and TearDown puts
// PATH back as it was.
class DesktopTest : public ostest::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        bin_ = dir_ + "/bin";
        std::filesystem::create_directory(bin_);
        std::filesystem::create_symlink(ostest::PeerPath(), bin_ + "/xdg-open");
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
        out_ = dir_ + "/opened";
        setenv("FAKE_XDG_OUT", out_.c_str(), 1);
        setenv("FAKE_XDG_EXIT", "0", 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("FAKE_XDG_OUT");
        unsetenv("FAKE_XDG_EXIT");
        RuntimeTest::TearDown();
    }
    // Reads the whole file FAKE_XDG_OUT names; a file that was never written gives an empty
    // string.
    std::string Opened() {
        std::ifstream in(out_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string bin_, out_, oldPath_;
};

// The path holds a space, an apostrophe and double quotes, so matching exactly the path plus one
// NUL shows it reached xdg-open as a single argument, unsplit and unquoted.
TEST_F(DesktopTest, DocumentIsHandedOverAsOneArgument) {
    const std::string doc = "/opt/Quilmar/HELP/help page's \"1\".html";
    std::string error;
    EXPECT_TRUE(os::OpenDocument(doc, &error)) << error;
    EXPECT_EQ(Opened(), doc + '\0');
}

// Exit code 2 must produce a message containing "does not exist", and 4 one containing "failed";
// the same error string is reused across both calls.
TEST_F(DesktopTest, HandlerFailureIsReported) {
    setenv("FAKE_XDG_EXIT", "2", 1);
    std::string error;
    EXPECT_FALSE(os::OpenDocument("/no/such/file.html", &error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    setenv("FAKE_XDG_EXIT", "4", 1);
    EXPECT_FALSE(os::OpenDocument("/x.html", &error));
    EXPECT_NE(error.find("failed"), std::string::npos) << error;
}

TEST_F(DesktopTest, MissingHandlerIsReported) {
    setenv("PATH", dir_.c_str(), 1);  // no xdg-open there
    std::string error;
    EXPECT_FALSE(os::OpenDocument("/x.html", &error));
    EXPECT_FALSE(error.empty());
}

// An option-like name and an empty name are refused before xdg-open runs, which the missing output
// file confirms.
TEST_F(DesktopTest, OptionLookingDocumentsAreRefused) {
    std::string error;
    EXPECT_FALSE(os::OpenDocument("--help", &error));
    EXPECT_FALSE(os::OpenDocument("", &error));
    EXPECT_FALSE(std::filesystem::exists(out_));  // xdg-open was never started
}

}  // namespace
