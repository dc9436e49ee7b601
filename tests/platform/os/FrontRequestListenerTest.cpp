// A second start asks the running instance, in another process, to come to the front.
#include "platform/os/FrontRequestListener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "OsTestSupport.h"
#include "platform/os/Process.h"
#include "platform/os/RuntimeFolder.h"

namespace {

using FrontRequestTest = ostest::RuntimeTest;

TEST_F(FrontRequestTest, RequestReachesTheRunningInstanceInAnotherProcess) {
    const std::string ready = dir_ + "/ready";
    os::Process first;
    ASSERT_TRUE(first.Start(ostest::PeerPath(), {"listen", "QN_KR7720RmtPc", ready}));
    ASSERT_TRUE(ostest::WaitForFile(ready));
    EXPECT_TRUE(os::RequestFront("QN_KR7720RmtPc"));
    ASSERT_TRUE(first.Wait(10000));
    EXPECT_EQ(first.ExitCode(), 0);  // its handler ran exactly once
}

TEST_F(FrontRequestTest, ListenerThreadCallsTheHandlerForEachSecondStart) {
    std::atomic<int> calls{0};
    os::FrontRequestListener listener("登録器", [&] { ++calls; });
    ASSERT_TRUE(listener.StartThread());
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"ask", "登録器"}), 0);
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"ask", "登録器"}), 0);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"ask", "another title", "200"}), 1);
    listener.Stop();
    EXPECT_EQ(calls.load(), 2);
}

TEST_F(FrontRequestTest, PollAnswersOnTheCallingThread) {
    int calls = 0;
    os::FrontRequestListener listener("QN_KR7720RmtPc", [&] { ++calls; });
    ASSERT_TRUE(listener.Listen());
    EXPECT_GE(listener.Fd(), 0);
    EXPECT_EQ(listener.Poll(0), 0);
    os::Process second;
    ASSERT_TRUE(second.Start(ostest::PeerPath(), {"ask", "QN_KR7720RmtPc"}));
    int answered = 0;
    for (int i = 0; i < 100 && answered == 0; ++i)
        answered = listener.Poll(100);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(second.Wait(10000));
    EXPECT_EQ(second.ExitCode(), 0);
}

TEST_F(FrontRequestTest, NobodyListeningIsReportedWithinTheTimeout) {
    const std::uint32_t start = os::TickCount();
    EXPECT_FALSE(os::RequestFront("QN_KR7720RmtPc", 200));
    EXPECT_LT(os::TicksElapsed(start, os::TickCount()), 3000u);
}

TEST_F(FrontRequestTest, SocketLeftByAKilledInstanceIsReplaced) {
    const std::string ready = dir_ + "/ready";
    os::Process crashed;
    ASSERT_TRUE(crashed.Start(ostest::PeerPath(), {"listen-forever", "QN_KR7720RmtPc", ready}));
    ASSERT_TRUE(ostest::WaitForFile(ready));
    ASSERT_TRUE(crashed.Kill(SIGKILL));
    ASSERT_TRUE(crashed.Wait(10000));
    const std::string socketPath = os::RuntimePath("QN_KR7720RmtPc", ".sock");
    struct stat st {};
    ASSERT_EQ(stat(socketPath.c_str(), &st), 0);  // still there
    EXPECT_FALSE(os::RequestFront("QN_KR7720RmtPc", 200));

    std::atomic<int> calls{0};
    os::FrontRequestListener listener("QN_KR7720RmtPc", [&] { ++calls; });
    ASSERT_TRUE(listener.StartThread());
    ASSERT_EQ(stat(socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(os::RequestFront("QN_KR7720RmtPc"));
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(FrontRequestTest, ClientThatSaysNothingDoesNotBlockTheListener) {
    std::atomic<int> calls{0};
    os::FrontRequestListener listener("app", [&] { ++calls; });
    ASSERT_TRUE(listener.StartThread());
    // A silent client connects and holds the connection open.
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = os::RuntimePath("app", ".sock");
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(connect(silent, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_TRUE(os::RequestFront("app", 3000));
    EXPECT_EQ(calls.load(), 1);
    close(silent);
}

}  // namespace
