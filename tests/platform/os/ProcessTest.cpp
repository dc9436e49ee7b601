/*
 * Tests of os::Process, mostly through the peer program: arguments reach the child unchanged, exit
 * codes and signals are reported, Wait honours its timeout, Kill ends a child, and bad programs
 * fail to start with an error text. Kept standard error must end with the child's last line, and
 * destroying a running Process leaves the child running and later reaped. ReadArgs decodes the
 * list the peer's "write-args" writes, one NUL after each argument.
 */
#include "platform/os/Process.h"

#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <vector>

#include "OsTestSupport.h"

namespace {

using ProcessTest = ostest::RuntimeTest;

// Splits at each NUL, so an empty argument comes back as an empty string; any text after the last
// NUL is dropped.
std::vector<std::string> ReadArgs(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string cur;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return args;
}

TEST_F(ProcessTest, ArgumentsReachTheChildUnchanged) {
    // Each value would be split, expanded or unquoted by a shell, or read as an option; they only
    // come back equal if passed straight to the child as argv.
    const std::vector<std::string> args = {
        "plain",
        "two words",
        "  padded  ",
        "\"double quoted\"",
        "'single quoted'",
        "it's",
        "",
        "$HOME",
        "`id`",
        "$(id)",
        "a;b|c&d",
        "*",
        "back\\slash",
        "new\nline",
        "tab\there",
        "登録器 ｱｲｳ",
        "-n",
        "--",
    };
    const std::string out = dir_ + "/args";
    std::vector<std::string> all = {"write-args", out};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_EQ(os::Process::Run(ostest::PeerPath(), all), 0);
    EXPECT_EQ(ReadArgs(out), args);
}

TEST_F(ProcessTest, ExitCodes) {
    for (int code : {0, 1, 3, 42, 255}) {
        os::Process p;
        ASSERT_TRUE(p.Start(ostest::PeerPath(), {"exit", std::to_string(code)}));
        ASSERT_TRUE(p.Wait());
        EXPECT_EQ(p.ExitCode(), code);
        // Signal() is 0 after a normal exit; 255 is the highest code an exit can carry.
        EXPECT_EQ(p.Signal(), 0);
        EXPECT_FALSE(p.IsRunning());
    }
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"exit", "7"}), 7);
}

TEST_F(ProcessTest, ChildKilledBySignal) {
    os::Process p;
    ASSERT_TRUE(p.Start(ostest::PeerPath(), {"kill-self"}));
    ASSERT_TRUE(p.Wait());
    // A child ended by a signal reports -1 as its exit code and the signal instead.
    EXPECT_EQ(p.ExitCode(), -1);
    EXPECT_EQ(p.Signal(), SIGKILL);
}

TEST_F(ProcessTest, WaitWithTimeOutAndKill) {
    os::Process p;
    ASSERT_TRUE(p.Start(ostest::PeerPath(), {"sleep", "20000"}));
    EXPECT_GT(p.Pid(), 0);
    // The child sleeps 20 s, so a 50 ms wait times out with it still running.
    EXPECT_FALSE(p.Wait(50));
    EXPECT_TRUE(p.IsRunning());
    EXPECT_TRUE(p.Kill(SIGTERM));
    ASSERT_TRUE(p.Wait(10000));
    EXPECT_EQ(p.Signal(), SIGTERM);
    EXPECT_FALSE(p.Kill(SIGTERM));  // nothing left to signal
}

TEST_F(ProcessTest, ProgramThatCannotStart) {
    os::Process p;
    // Failure cases: a missing path, a bare name found nowhere on PATH, a folder and an empty
    // name; each leaves Error() non-empty.
    EXPECT_FALSE(p.Start(dir_ + "/no-such-program", {}));
    EXPECT_FALSE(p.Error().empty());
    EXPECT_FALSE(p.Start("quilmar-no-such-program-anywhere", {}));
    EXPECT_FALSE(p.Error().empty());
    EXPECT_FALSE(p.Start(dir_, {}));  // a folder
    EXPECT_FALSE(p.Start("", {}));
    // A Process that never started has nothing to wait for.
    EXPECT_FALSE(p.Wait(0));
    std::string error;
    // Run reports a start failure as -1 and fills the optional error text.
    EXPECT_EQ(os::Process::Run(dir_ + "/no-such-program", {}, &error), -1);
    EXPECT_FALSE(error.empty());
}

TEST_F(ProcessTest, NameWithoutSlashIsLookedUpInPath) {
    // Bare names are found through PATH; true and false give exit codes 0 and 1.
    EXPECT_EQ(os::Process::Run("true", {}), 0);
    EXPECT_EQ(os::Process::Run("false", {}), 1);
}

// A child's standard error kept: more than a pipe holds, written while it runs, whichever way the child is
// waited for; what is kept ends with its last line. A child that writes nothing there leaves nothing.
TEST_F(ProcessTest, KeptStandardErrorEndsWithTheChildsLastLine) {
    // About 300000 'x' bytes, far more than a Linux pipe's default buffer, then a newline and
    // "last words", then exit 6.
    const std::string script =
        "head -c 300000 /dev/zero | tr '\\0' x >&2; echo >&2; echo 'last words' >&2; exit 6";
    for (const char* way : {"Wait(ms)", "IsRunning()", "Wait()"}) {
        SCOPED_TRACE(way);
        os::Process p;
        ASSERT_TRUE(p.Start("sh", {"-c", script}, os::Process::Errors::Keep));
        const std::string w = way;
        // The same tail must be kept whether the end is seen by Wait(), Wait with a time limit, or
        // polling IsRunning every 5 ms.
        const bool ended = w == "Wait()"     ? p.Wait()
                           : w == "Wait(ms)" ? p.Wait(60000)
                                             : os::PollUntil(60000, 5, [&] { return !p.IsRunning(); });
        ASSERT_TRUE(ended);
        EXPECT_EQ(p.ExitCode(), 6);
        // Exactly the kept limit: the front of the output is dropped and the end is kept.
        EXPECT_EQ(p.ErrorOutput().size(), os::Process::kKeptErrorBytes);
        EXPECT_TRUE(p.ErrorOutput().ends_with("xxx\nlast words\n"));
    }
    os::Process quiet;
    ASSERT_TRUE(quiet.Start("sh", {"-c", "echo out; exit 0"}, os::Process::Errors::Keep));
    ASSERT_TRUE(quiet.Wait());
    // Standard output is not kept, so only "out" is written and nothing is kept.
    EXPECT_EQ(quiet.ErrorOutput(), "");
}

TEST_F(ProcessTest, DestroyingARunningProcessDoesNotWaitForIt) {
    pid_t pid = -1;
    {
        os::Process p;
        ASSERT_TRUE(p.Start(ostest::PeerPath(), {"sleep", "20000"}));
        pid = p.Pid();
    }
    // Still there once its Process has gone: the destructor did not wait for the child to end.
    ASSERT_EQ(kill(pid, 0), 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // Reaped in the background when it ends: no zombie stays behind (a zombie still answers signal 0).
    EXPECT_TRUE(os::PollUntil(10000, 2, [pid] { return kill(pid, 0) != 0 && errno == ESRCH; }));
}

}  // namespace
