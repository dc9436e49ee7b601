// A reader's socket in a device folder that the team shares: another member may put his link at a reader's
// name, before a connection or swapped in while one is made, to a socket of operator A's private folder (an
// agent's). A's connection reaches only a socket at the name through links of A's or root's, never A's
// private socket by another member's link; the member's own reader socket is still reached.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/os/Clock.h"
#include "platform/usb/DeviceConnection.h"
#include "tests/platform/os/TeamFolder.h"
#include "tests/support/ListeningSocket.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SwapLoop.h"

namespace {

// The team folder of the two-user tests (root:team 2770, as the README sets up a device folder) holding
// member B's reader socket, and operator A's private folder (0700) holding A's agent socket; B's link to that
// socket stands beside his reader under a hidden name, ready to be exchanged with it.
class ReaderSocketLink : public ostest::TeamFolder {
  protected:
    void SetUp() override {
        ostest::TeamFolder::SetUp();
        if (IsSkipped()) {
            return;
        }
        agent_ = std::make_unique<ListeningSocket>(home_ + "/agent.sock", testuser::kOperatorA,
                                                   testuser::kTeam, 0600);
        reader_ = std::make_unique<ListeningSocket>(Reader(), testuser::kOperatorB, testuser::kTeam, 0660);
        ASSERT_TRUE(agent_->Ok());
        ASSERT_TRUE(reader_->Ok());
        PlantLink(home_ + "/agent.sock", link_ = team_ + "/.agent", testuser::kOperatorB);
    }
    void TearDown() override {
        agent_.reset();
        reader_.reset();
        ostest::TeamFolder::TearDown();
    }

    std::string Reader() const { return team_ + "/reader"; }
    // The connections A's private socket and B's reader socket took, once every one made is counted.
    std::pair<int, int> Connections() {
        agent_->Stop();
        reader_->Stop();
        return {agent_->Connections(), reader_->Connections()};
    }

    std::string link_;
    std::unique_ptr<ListeningSocket> agent_;
    std::unique_ptr<ListeningSocket> reader_;
};

// The fixture's names, for the planting steps of the cases below.
struct Places {
    std::string folder;  // the device folder
    std::string home;    // A's private folder, holding agent.sock
    std::string link;    // B's link to A's agent socket, in the device folder
    std::string reader;  // B's reader socket
};

struct AtTheName {
    const char* name;
    // Puts what stands at the name (as root, giving it to whoever would have made it); the path A opens.
    std::function<std::string(const Places&)> put;
    bool opens;
};

void PrintTo(const AtTheName& c, std::ostream* out) {
    *out << c.name;
}

class ReaderSocketAtTheName : public ReaderSocketLink, public testing::WithParamInterface<AtTheName> {};

const AtTheName kAtTheName[] = {
    {"TheMembersReaderSocket", [](const Places& p) { return p.reader; }, true},
    {"TheMembersLinkToAPrivateSocket",
     [](const Places& p) {
         EXPECT_EQ(::renameat2(AT_FDCWD, p.reader.c_str(), AT_FDCWD, p.link.c_str(), RENAME_EXCHANGE), 0);
         return p.reader;
     },
     false},
    {"RootsLinkToTheReader",
     [](const Places& p) {
         const std::string path = p.folder + "/reader2";
         EXPECT_EQ(::symlink("reader", path.c_str()), 0);
         return path;
     },
     true},
    {"TheMembersLinkAsAFolderOnTheWay",
     [](const Places& p) {
         const std::string way = p.folder + "/way";
         EXPECT_EQ(::symlink(p.home.c_str(), way.c_str()), 0);
         EXPECT_EQ(::lchown(way.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
         return way + "/agent.sock";
     },
     false},
    {"APlainFile",
     [](const Places& p) {
         const std::string path = p.folder + "/plain";
         std::ofstream(path) << "not a reader";
         EXPECT_EQ(::chown(path.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
         EXPECT_EQ(::chmod(path.c_str(), 0660), 0);
         return path;
     },
     false},
};

// What stands at the name when A connects: only a socket reached through no other user's link is connected,
// and A's private socket never is.
TEST_P(ReaderSocketAtTheName, OnlyASocketReachedThroughTrustedLinksIsConnected) {
    const std::string path = GetParam().put({team_, home_, link_, Reader()});
    EXPECT_EQ(AsOperatorA([&] {
                  usb::DeviceConnection connection;
                  return connection.Open(path) == GetParam().opens;
              }),
              0);
    const auto [agent, reader] = Connections();
    EXPECT_EQ(agent, 0) << "A's private socket was connected";
    EXPECT_EQ(reader, GetParam().opens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Names, ReaderSocketAtTheName, testing::ValuesIn(kAtTheName),
                         [](const testing::TestParamInfo<AtTheName>& info) {
                             return std::string(info.param.name);
                         });

// B keeps exchanging his reader socket with his link to A's private socket while A connects to the reader
// again and again: A's private socket takes no connection, and B's reader is still reached.
TEST_F(ReaderSocketLink, ALinkSwappedInDuringTheConnectsReachesNoPrivateSocket) {
    {
        SwapLoop member(Reader(), link_, testuser::kOperatorB, dir_);
        EXPECT_EQ(AsOperatorA([&] {
                      int opened = 0;
                      const std::uint32_t start = os::TickCount();
                      for (int i = 0; i < 3000 && os::TicksElapsed(start, os::TickCount()) < 3000; ++i) {
                          usb::DeviceConnection connection;
                          opened += connection.Open(Reader()) ? 1 : 0;
                      }
                      return opened > 0;
                  }),
                  0)
            << "B's reader was never reached";
        EXPECT_TRUE(member.Stop()) << "the member never swapped the names";
    }
    const auto [agent, reader] = Connections();
    EXPECT_EQ(agent, 0) << "A's private socket was connected";
    EXPECT_GT(reader, 0);
}

}  // namespace
