/*
 * Tests os::DynamicLibrary against a plugin library kept in a plugin/ folder beside the test
 * program. It loads the plugin by absolute path, looks up symbols and typed functions, and checks
 * that lookups fail once the library is closed. Relative, missing and empty paths are refused.
 * FolderOf maps an address to the folder of the file that holds it, with a trailing slash.
 */
#include "platform/os/DynamicLibrary.h"

#include <unistd.h>

#include "OsTestSupport.h"

namespace {

std::string PluginFolder() {
    return os::ProgramFolder() + "plugin/";
}
std::string PluginPath() {
    return PluginFolder() + "libtest_platform_os_plugin.so";
}

TEST(DynamicLibrary, LoadsByAbsolutePathAndFindsFunctions) {
    os::DynamicLibrary lib;
    ASSERT_TRUE(lib.Open(PluginPath())) << lib.Error();
    EXPECT_TRUE(lib.IsOpen());
    auto twice = lib.Function<int (*)(int)>("quilmar_plugin_twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(lib.Symbol("no_such_symbol"), nullptr);
    EXPECT_FALSE(lib.Error().empty());
    lib.Close();
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_EQ(lib.Symbol("quilmar_plugin_twice"), nullptr);
}

TEST(DynamicLibrary, RelativeOrMissingPathsAreRefused) {
    os::DynamicLibrary lib;
    // Working from the plugin folder means a relative name would resolve if relative names were
    // accepted, so the refusal tests the rule, not a missing file.
    ASSERT_EQ(chdir(PluginFolder().c_str()), 0);  // even where the file is at hand
    EXPECT_FALSE(lib.Open("libtest_platform_os_plugin.so"));
    EXPECT_FALSE(lib.Open("./libtest_platform_os_plugin.so"));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_FALSE(lib.Open(PluginFolder() + "libnothing.so"));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_FALSE(lib.Open(""));
    EXPECT_FALSE(lib.IsOpen());
}

TEST(DynamicLibrary, FolderOfAnAddress) {
    os::DynamicLibrary lib;
    ASSERT_TRUE(lib.Open(PluginPath())) << lib.Error();
    EXPECT_EQ(os::DynamicLibrary::FolderOf(lib.Symbol("quilmar_plugin_twice")), PluginFolder());
    // An address in the program itself gives the program's folder.
    EXPECT_EQ(os::DynamicLibrary::FolderOf(reinterpret_cast<const void*>(&PluginFolder)),
              os::ProgramFolder());
    // One in the C library gives the C library's folder.
    const std::string libc = os::DynamicLibrary::FolderOf(reinterpret_cast<const void*>(&getpid));
    // The C library's folder varies by system, so only an absolute path ending in a slash is
    // required.
    ASSERT_FALSE(libc.empty());
    EXPECT_EQ(libc.front(), '/');
    EXPECT_EQ(libc.back(), '/');
}

}  // namespace
