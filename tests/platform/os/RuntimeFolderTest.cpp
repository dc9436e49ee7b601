/*
 * Tests of where runtime files go: RuntimeFolder makes a 0700 "quilmar" folder inside
 * XDG_RUNTIME_DIR, falls back to /tmp/quilmar-<euid>/ when the variable is unset or relative, and
 * gives an empty path when the folder is open to others or is a link. SafeName turns any name into
 * a short, distinct file name, and KernelObjectName makes it private to the user. RuntimeTest
 * points XDG_RUNTIME_DIR at a fresh temporary folder for each test.
 */
#include "platform/os/RuntimeFolder.h"

#include <sys/stat.h>

#include <set>

#include "OsTestSupport.h"

namespace {

using RuntimeFolderTest = ostest::RuntimeTest;

TEST_F(RuntimeFolderTest, PrivateFolderInsideXdgRuntimeDir) {
    EXPECT_EQ(os::RuntimeFolder(), dir_ + "/quilmar/");
    struct stat st {};
    // lstat, so that a link in place of the folder would be seen as a link rather than as its
    // target.
    ASSERT_EQ(lstat((dir_ + "/quilmar").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(os::RuntimePath("app", ".lock"), dir_ + "/quilmar/app.lock");
}

TEST_F(RuntimeFolderTest, FallsBackToAFolderInTmp) {
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(os::RuntimeFolder(), "/tmp/quilmar-" + std::to_string(geteuid()) + "/");
    setenv("XDG_RUNTIME_DIR", "relative/path", 1);
    // A relative value counts as unset.
    EXPECT_EQ(os::RuntimeFolder(), "/tmp/quilmar-" + std::to_string(geteuid()) + "/");
}

TEST_F(RuntimeFolderTest, FolderOpenToOthersOrPlantedLinkIsRefused) {
    ASSERT_EQ(mkdir((dir_ + "/quilmar").c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir_ + "/quilmar").c_str(), 0777), 0);
    EXPECT_EQ(os::RuntimeFolder(), "");
    // RuntimePath also gives an empty string, so callers get no path inside a folder others can
    // write.
    EXPECT_EQ(os::RuntimePath("app", ".lock"), "");
    ASSERT_EQ(rmdir((dir_ + "/quilmar").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir_ + "/elsewhere").c_str(), (dir_ + "/quilmar").c_str()), 0);
    EXPECT_EQ(os::RuntimeFolder(), "");
    // Even a link to a private 0700 folder is refused, and the fault reported is NotAFolder.
    EXPECT_EQ(os::CheckRuntimeFolder().fault, os::FolderFault::NotAFolder);
}

TEST(SafeName, KeepsSafeNamesAndHashesTheRest) {
    EXPECT_EQ(os::SafeName("hPrevKR7720RmtPc"), "hPrevKR7720RmtPc");
    EXPECT_EQ(os::SafeName("Tavrix.usb-1_x"), "Tavrix.usb-1_x");
    // Empty and dot names, a slash, a space, non-ASCII text, a parent-folder path, names of 65 and
    // 200 characters (over the 64 limit), and "a_b" against "a b".
    const std::vector<std::string> odd = {"",
                                          ".",
                                          "..",
                                          "a/b",
                                          "a b",
                                          "登録器",
                                          "../../etc/passwd",
                                          std::string(65, 'x'),
                                          std::string(200, 'y'),
                                          "a_b",
                                          "a b "};
    std::set<std::string> seen;
    for (const std::string& n : odd) {
        const std::string s = os::SafeName(n);
        EXPECT_FALSE(s.empty()) << n;
        EXPECT_LE(s.size(), 64u) << n;
        EXPECT_EQ(s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-"),
                  std::string::npos)
            << n;
        EXPECT_NE(s, ".");
        EXPECT_NE(s, "..");
        // Every odd name must map to a different result, which a plain character swap could not
        // promise.
        EXPECT_TRUE(seen.insert(s).second) << "two names meet: " << n;
    }
    EXPECT_NE(os::SafeName("a b"), os::SafeName("a_b"));  // the replacement does not make them one
}

TEST(KernelObjectName, PrivateToTheUser) {
    EXPECT_EQ(os::KernelObjectName("NXDLMAP_Quoril"),
              "/quilmar-" + std::to_string(geteuid()) + "-NXDLMAP_Quoril");
    // No '/' may follow the leading one, whatever the name holds.
    EXPECT_EQ(os::KernelObjectName("a/b").find('/', 1), std::string::npos);
}

}  // namespace
