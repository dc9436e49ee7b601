// A team folder that every member may write: what one member puts at a name another member's program is about
// to use (a link to that member's private file, a file of his own) never turns the program's write into a
// write of something else. Also the sticky folder's rule, and the writers' locks that an ACL or a stale file
// would otherwise open or split.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "TeamFolder.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileLock.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"
#include "platform/os/WritersLock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SwapLoop.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLine = "2031/05/06 09:41:27 受信 L 4F4B\r\n";
constexpr const char* kSettings = "[COMM]\r\nPortNo=7\r\n";

using ostest::kPrivate;
using ostest::ReadFile;
using ostest::Snapshot;
using ostest::SnapshotOf;
using ostest::TeamFolder;

// The host part of this machine's writer tags.
std::string ThisHost() {
    const std::string tag = os::WriterTag();
    return tag.substr(0, tag.rfind('.'));
}

using PlantedLinks = TeamFolder;

// Operator B puts links to A's private file at the names A's writers use next: the temporary names of a save
// (the first and the second a writer tries, as B can guess them from A's process ID) and a log's own name.
// A's save and trim are done through names of their own, the append to the log is refused, and A's file keeps
// its bytes and mode.
TEST_F(PlantedLinks, NoWriteOfOperatorAFollowsALinkOfOperatorB) {
    const std::string settings = team_ + "/KR7720RMT.INI";
    const std::string history = team_ + "/70000500_RIREKI.CSV";
    const std::string trimmed = team_ + "/OPE.LOG";
    const std::string log = team_ + "/COMM.LOG";
    MakeFile(settings, kSettings, testuser::kOperatorA, 0660);
    MakeFile(trimmed, std::string(kLine) + kLine, testuser::kOperatorA, 0660);
    PlantLink(secret_, log, testuser::kOperatorB);
    const Snapshot before = SnapshotOf(secret_);

    const std::string ready = dir_ + "/ready";
    ForkedChild a([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, dir_) || !ostest::WaitForFile(ready, 30000)) {
            return 9;
        }
        const auto changed = [](const std::string&) { return std::optional<std::string>(kLine); };
        int failed = 0;
        failed |= os::RewriteWhole(
                      settings,
                      [](const std::string& data) { return std::optional<std::string>(data + "Log=1\r\n"); })
                      ? 0
                      : 1;
        failed |= os::WriteAndRename(history, "1,発報\r\n", std::nullopt) ? 0 : 2;
        failed |= os::RewriteWhole(trimmed, changed) ? 0 : 4;
        failed |= os::AppendWhole(log, kLine) ? 8 : 0;
        failed |= os::ReadWhole(log) ? 16 : 0;
        return failed;
    });
    ASSERT_TRUE(a.Started());
    const std::string tag = ThisHost() + "." + std::to_string(a.Pid());
    for (const std::string& path : {settings, history, trimmed}) {
        PlantLink(secret_, path + "." + tag + ".tmp", testuser::kOperatorB);
        PlantLink(secret_, path + "." + tag + "-1.tmp", testuser::kOperatorB);
    }
    std::ofstream(ready) << "go";
    EXPECT_EQ(a.Wait(60000), 0) << "1: settings, 2: history, 4: trim not done; 8: append, 16: read followed";

    EXPECT_EQ(SnapshotOf(secret_), before);
    EXPECT_EQ(ReadFile(settings), std::string(kSettings) + "Log=1\r\n");
    EXPECT_EQ(ReadFile(history), "1,発報\r\n");
    EXPECT_EQ(ReadFile(trimmed), kLine);
    for (const std::string& path : {settings, history, trimmed}) {
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        EXPECT_EQ(st.st_uid, testuser::kOperatorA) << path;
        // B's links stay where he put them, still pointing at A's file.
        EXPECT_EQ(fs::read_symlink(path + "." + tag + ".tmp"), secret_);
    }
    EXPECT_EQ(fs::read_symlink(log), secret_);
}

struct LinkOwnerCase {
    const char* name;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

class LinkOwners : public TeamFolder, public testing::WithParamInterface<LinkOwnerCase> {
  protected:
    void SetUp() override {
        TeamFolder::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_EQ(::chown(team_.c_str(), GetParam().folderOwner, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(team_.c_str(), 02770), 0);
        elsewhere_ = dir_ + "/disk2";
        ASSERT_EQ(::mkdir(elsewhere_.c_str(), 0770), 0);
        ASSERT_EQ(::chown(elsewhere_.c_str(), 0, testuser::kTeam), 0);
        target_ = elsewhere_ + "/COMM.LOG";
        MakeFile(target_, kLine, 0, 0660);
    }
    // Operator A appends to `log`; the target must then hold A's line only where the links were followed.
    void ExpectAppendFollowsAsTrusted(const std::string& log) {
        const int code = AsOperatorA([&] { return os::AppendWhole(log, kLine); });
        EXPECT_EQ(code, GetParam().followed ? 0 : 1);
        EXPECT_EQ(ReadFile(target_), GetParam().followed ? std::string(kLine) + kLine : std::string(kLine));
    }

    std::string elsewhere_;
    std::string target_;
};

// A log an administrator put on another disk through a link is still written: a link of this user or of root
// is followed; another member's is not, also where that member owns the folder (one he made first).
TEST_P(LinkOwners, ALinkAtTheNameIsFollowedOnlyWhenItsOwnerIsTrusted) {
    // A relative link through a second one, as "COMM.LOG -> current -> ../disk2/COMM.LOG".
    PlantLink("../disk2/COMM.LOG", team_ + "/current", GetParam().linkOwner);
    PlantLink("current", team_ + "/COMM.LOG", GetParam().linkOwner);
    ExpectAppendFollowsAsTrusted(team_ + "/COMM.LOG");
}

// The same rule for a link that stands for a folder on the way: "COMM -> ../disk2".
TEST_P(LinkOwners, ALinkToAFolderOnTheWayIsFollowedOnlyWhenItsOwnerIsTrusted) {
    PlantLink("../disk2", team_ + "/COMM", GetParam().linkOwner);
    ExpectAppendFollowsAsTrusted(team_ + "/COMM/COMM.LOG");
}

INSTANTIATE_TEST_SUITE_P(
    Owners, LinkOwners,
    testing::Values(LinkOwnerCase{"OwnLink", 0, testuser::kOperatorA, true},
                    LinkOwnerCase{"RootsLink", 0, 0, true},
                    LinkOwnerCase{"FolderOwnersLink", testuser::kOperatorB, testuser::kOperatorB, false},
                    LinkOwnerCase{"AnotherMembersLink", 0, testuser::kOperatorB, false}),
    [](const testing::TestParamInfo<LinkOwnerCase>& info) { return std::string(info.param.name); });

using MemberFolders = TeamFolder;

// What a member does to the folders on the way: a folder of his own made first (OPE/), swapped in for the
// team's (MDB/), or a link of his in a folder's place; and a link of root's whose way passes through his. No
// write nor read of operator A reaches A's private file, and the file keeps its bytes, inode and mode.
TEST_F(MemberFolders, NothingAMemberPutsOnTheWayLeadsToAnotherMembersFile) {
    const auto memberFolder = [&](const std::string& name) {
        const std::string folder = team_ + "/" + name;
        EXPECT_EQ(::mkdir(folder.c_str(), 02770), 0);
        EXPECT_EQ(::chown(folder.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
        return folder;
    };
    // B made OPE/ first and put his link at the log's name.
    PlantLink(secret_, memberFolder("OPE") + "/OPE.LOG", testuser::kOperatorB);
    // B swapped MDB/ for a folder of his own, with his link at a registration's mark.
    PlantLink(secret_, memberFolder("MDB") + "/T70000500.mdb.pending", testuser::kOperatorB);
    // B put a link of his in place of COMM/, to A's private folder.
    PlantLink(home_, team_ + "/COMM", testuser::kOperatorB);
    // Root's link to the log, whose way passes through B's link.
    PlantLink(team_ + "/COMM/notes.txt", team_ + "/FTP.LOG", 0);
    const Snapshot before = SnapshotOf(secret_);
    const std::vector<std::string> names{secret_.substr(home_.size() + 1)};

    const int code = AsOperatorA([&] {
        int followed = 0;
        followed |= os::AppendWhole(team_ + "/OPE/OPE.LOG", kLine) ? 1 : 0;
        followed |=
            os::OpenInPlace(team_ + "/MDB/T70000500.mdb.pending", O_WRONLY | O_CREAT, 0666) >= 0 ? 2 : 0;
        followed |= os::AppendWhole(team_ + "/COMM/notes.txt", kLine) ? 4 : 0;
        followed |= os::AppendWhole(team_ + "/COMM/COMM.LOG", kLine) ? 8 : 0;
        followed |= os::AppendWhole(team_ + "/FTP.LOG", kLine) ? 16 : 0;
        followed |=
            os::ReadWhole(team_ + "/OPE/OPE.LOG") || os::ReadWhole(team_ + "/COMM/notes.txt") ? 32 : 0;
        followed |= os::OpenStreamInPlace(team_ + "/FTP.LOG") != nullptr ? 64 : 0;
        return followed == 0 && errno == EACCES;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SnapshotOf(secret_), before);
    std::vector<std::string> inHome;
    for (const auto& e : fs::directory_iterator(home_)) {
        inHome.push_back(e.path().filename().string());
    }
    EXPECT_EQ(inHome, names) << "a log or a lock was made in A's private folder";
}

struct NotAFileCase {
    const char* name;
    std::function<bool(const std::string&)> open;  // true when the open (wrongly) succeeded
};

class NotARegularFile : public ostest::RuntimeTest, public testing::WithParamInterface<NotAFileCase> {};

// A named pipe that another member puts at a name is never waited on, by a reader nor by a writer: each open
// returns at once and fails, as a file that cannot be opened does.
TEST_P(NotARegularFile, APipeAtTheNameFailsAtOnce) {
    const std::string path = dir_ + "/T70000500_Kihon.csv";
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    ForkedChild child([&]() -> int { return GetParam().open(path) ? 1 : 0; });
    EXPECT_EQ(child.Wait(10000), 0) << "hung (-1) or opened (1)";
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

bool Opened(int fd) {
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    Opens, NotARegularFile,
    testing::Values(
        NotAFileCase{"Read", [](const std::string& p) { return Opened(os::OpenInPlace(p, O_RDONLY)); }},
        NotAFileCase{"Write", [](const std::string& p) { return Opened(os::OpenInPlace(p, O_WRONLY)); }},
        NotAFileCase{"MakeOrEmpty",
                     [](const std::string& p) {
                         return Opened(os::OpenInPlace(p, O_WRONLY | O_CREAT | O_TRUNC, 0666));
                     }},
        NotAFileCase{"Stream",
                     [](const std::string& p) {
                         std::FILE* f = os::OpenStreamInPlace(p);
                         return f != nullptr && std::fclose(f) == 0;
                     }},
        NotAFileCase{"ReadWhole", [](const std::string& p) { return os::ReadWhole(p).has_value(); }},
        NotAFileCase{"Append", [](const std::string& p) { return os::AppendWhole(p, kLine); }},
        NotAFileCase{"Rewrite",
                     [](const std::string& p) {
                         return os::RewriteWhole(
                             p, [](const std::string&) { return std::optional<std::string>(""); });
                     }}),
    [](const testing::TestParamInfo<NotAFileCase>& info) { return std::string(info.param.name); });

// Operator B keeps exchanging a name of the team folder with something of his while operator A's program
// opens that name through the door, for reading and for writing that empties it.
class SwappedName : public TeamFolder {
  protected:
    // A's opens of `path` while B swaps it with `other`: batches of opens, each in a child of A's that must
    // end within 10 s, so that an open that waits on what was swapped in fails the test instead of hanging
    // it. Every open gives a regular file or fails, and `written` (when given) holds after every write, told
    // the descriptor it gave (-1 when it failed).
    void OpenWhileSwapped(const std::string& path, const std::string& other,
                          const std::function<bool(int)>& written = {}) {
        SwapLoop swap(path, other, testuser::kOperatorB, dir_);
        for (int batch = 0; batch < kBatches; ++batch) {
            ForkedChild opener([&]() -> int {
                if (!testuser::Become(testuser::kOperatorA, dir_)) {
                    return 9;
                }
                for (int i = 0; i < kOpensPerBatch; ++i) {
                    const bool write = i % 2 != 0;
                    const os::UniqueFd fd(os::OpenInPlace(path, write ? O_WRONLY | O_TRUNC : O_RDONLY));
                    struct stat st {};
                    if (fd.Ok() && (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))) {
                        return 1;
                    }
                    if (write && written && !written(fd.Get())) {
                        return 2;
                    }
                }
                return 0;
            });
            ASSERT_EQ(opener.Wait(10000), 0)
                << "batch " << batch << ": -1 waited on an open, 1 opened no file, 2 emptied another file";
        }
        EXPECT_TRUE(swap.Stop()) << "B's loop never swapped the names";
    }

    static constexpr int kBatches = 5;
    static constexpr int kOpensPerBatch = 400;
};

// A named pipe of B's, which nobody opens for its other end, swapped in for a team file between the door's
// look at the name and its open: no open waits on it.
TEST_F(SwappedName, APipeSwappedInIsNeverWaitedOn) {
    const std::string path = team_ + "/T70000500_Kihon.csv";
    const std::string pipe = team_ + "/T70000500_Kihon.csv.new";
    MakeFile(path, kLine, testuser::kOperatorA, 0660);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0660), 0);
    ASSERT_EQ(::chown(pipe.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
    OpenWhileSwapped(path, pipe);
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A second name of A's private file, swapped in for a team file: a write that empties what it opens never
// empties it, whether the door's look found it at the name or it was swapped in between the look and the
// open.
TEST_F(SwappedName, AHardLinkSwappedInIsNeverEmptied) {
    const std::string path = team_ + "/T70000500_Kihon.csv";
    const std::string link = team_ + "/T70000500_Kihon.csv.new";
    MakeFile(path, kLine, testuser::kOperatorA, 0660);
    ASSERT_EQ(::link(secret_.c_str(), link.c_str()), 0);
    const Snapshot before = SnapshotOf(secret_);
    OpenWhileSwapped(path, link, [&](int) { return ReadFile(secret_) == kPrivate; });
    EXPECT_EQ(SnapshotOf(secret_), before);
}

class TempFileTest : public ostest::RuntimeTest {};

// A temporary file is made new: a name taken by anything (a file, a folder, a link to nothing) is left as it
// is and the next name is taken; the name is one a later start removes once this writer has ended.
TEST_F(TempFileTest, ANameThatIsTakenIsLeftAndTheNextOneMade) {
    const std::string prefix = dir_ + "/SET.dat";
    const std::string first = prefix + "." + os::WriterTag() + ".tmp";
    std::ofstream(first, std::ios::binary) << "someone's";
    ::mkdir((prefix + "." + os::WriterTag() + "-1.tmp").c_str(), 0700);
    ::symlink((dir_ + "/nothing").c_str(), (prefix + "." + os::WriterTag() + "-2.tmp").c_str());
    std::string made;
    {
        os::TempFile tmp(prefix);
        ASSERT_TRUE(tmp.Ok());
        made = tmp.Path();
        EXPECT_EQ(made, prefix + "." + os::WriterTag() + "-3.tmp");
        EXPECT_TRUE(tmp.WriteAndClose("records"));
        EXPECT_TRUE(tmp.Replace(dir_ + "/SET.dat"));
    }
    EXPECT_EQ(ReadFile(dir_ + "/SET.dat"), "records");
    EXPECT_EQ(ReadFile(first), "someone's");
    EXPECT_FALSE(fs::exists(dir_ + "/nothing"));
    {
        os::TempFile dropped(prefix);
        ASSERT_TRUE(dropped.Ok());
        EXPECT_TRUE(dropped.WriteAndClose("dropped"));
    }
    EXPECT_FALSE(fs::exists(made));
}

// A writer of this host that was killed leaves its temporary file under either form of name; a later start
// removes both once the writer no longer runs.
TEST_F(TempFileTest, AKilledWritersFilesOfBothFormsGo) {
    const std::string prefix = dir_ + "/SET.dat";
    ForkedChild writer([&]() -> int {
        std::ofstream(prefix + "." + os::WriterTag() + ".tmp") << "taken";
        os::TempFile second(prefix);
        std::ofstream(dir_ + "/made") << second.Path();
        ::_exit(second.Ok() ? 0 : 1);  // killed: no destructor runs
    });
    EXPECT_EQ(writer.Wait(30000), 0);
    const std::string second = ReadFile(dir_ + "/made").value_or("");
    ASSERT_TRUE(second.ends_with("-1.tmp")) << second;
    ASSERT_TRUE(fs::exists(second));
    EXPECT_EQ(os::RemoveStaleWriterFiles(dir_, "SET.dat."), 2u);
    EXPECT_FALSE(fs::exists(second));
}

struct StickyCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t fileOwner;
    bool mayReplace;
};

class StickyFolder : public TeamFolder, public testing::WithParamInterface<StickyCase> {};

// In a sticky folder the system lets a user rename over or remove only names of his own or in a folder of his
// own: the rule says so before anything is touched, and the file stays as it was.
TEST_P(StickyFolder, ANameOfAnotherUserIsNotThisUsersToReplace) {
    ASSERT_EQ(::chown(team_.c_str(), GetParam().folderOwner, testuser::kTeam), 0);
    ASSERT_EQ(::chmod(team_.c_str(), GetParam().folderMode), 0);
    const std::string path = team_ + "/70000500_MailData.csv";
    MakeFile(path, kLine, GetParam().fileOwner, 0666);
    const Snapshot before = SnapshotOf(path);
    const int code = AsOperatorA([&] {
        const bool may = os::MayReplace(path);
        const bool written = os::WriteAndRename(path, "TERM_ID\r\n", std::nullopt);
        return may == GetParam().mayReplace && written == GetParam().mayReplace;
    });
    EXPECT_EQ(code, 0);
    if (!GetParam().mayReplace) {
        EXPECT_EQ(SnapshotOf(path), before);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(team_), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, StickyFolder,
    testing::Values(StickyCase{"AnotherUsersFile", 03777, 0, testuser::kOperatorB, false},
                    StickyCase{"AnotherUsersFileStickyOnly", 01777, 0, testuser::kOperatorB, false},
                    StickyCase{"AnotherUsersFileSetgidOnly", 02777, 0, testuser::kOperatorB, true},
                    StickyCase{"OwnFile", 03777, 0, testuser::kOperatorA, true},
                    StickyCase{"AnotherUsersFileInOwnFolder", 03777, testuser::kOperatorA,
                               testuser::kOperatorB, true}),
    [](const testing::TestParamInfo<StickyCase>& info) { return std::string(info.param.name); });

using StickyAppend = TeamFolder;

// An append replaces nothing: operator A's entry goes into B's log in a sticky folder, where A may write the
// log but not rename over it, also where the kernel refuses to make-open another user's file there.
TEST_F(StickyAppend, AnEntryGoesIntoAnotherUsersLogOfAStickyFolder) {
    ASSERT_EQ(::chmod(team_.c_str(), 01777), 0);
    const std::string log = team_ + "/OPE.LOG";
    MakeFile(log, kLine, testuser::kOperatorB, 0666);
    EXPECT_EQ(AsOperatorA([&] { return os::AppendWhole(log, "2031/05/06 10:02:11 ログイン\r\n"); }), 0);
    EXPECT_EQ(ReadFile(log), std::string(kLine) + "2031/05/06 10:02:11 ログイン\r\n");
}

// The ACL entry of the kernel's format: a tag, permissions and a user or group ID.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};

std::string AclBytes(const std::vector<AclEntry>& entries) {
    std::string bytes(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(bytes.data(), &version, sizeof version);
    for (const AclEntry& e : entries) {
        char entry[8];
        std::memcpy(entry, &e.tag, 2);
        std::memcpy(entry + 2, &e.perm, 2);
        std::memcpy(entry + 4, &e.id, 4);
        bytes.append(entry, sizeof entry);
    }
    return bytes;
}

using WritersLockTest = TeamFolder;

// A team folder whose default ACL lets a user outside the team read every new file: the writers' lock made
// there is still closed to him, so he can hold no lock that stalls the team's entries.
TEST_F(WritersLockTest, AFoldersDefaultAclOpensTheLockToNobodyElse) {
    constexpr std::uint32_t kNone = 0xffffffff;
    const std::string acl = AclBytes({{0x01, 7, kNone},
                                      {0x02, 4, testuser::kOutsider},
                                      {0x04, 7, kNone},
                                      {0x10, 7, kNone},
                                      {0x20, 0, kNone}});
    if (::setxattr(team_.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);
    }
    ::chmod(team_.c_str(), 02775);  // the outsider may enter and read
    const std::string log = team_ + "/COMM.LOG";
    ASSERT_EQ(AsOperatorA([&] { return os::AppendWhole(log, kLine); }), 0);
    const std::string lock = team_ + "/.COMM.LOG.lock";
    ASSERT_TRUE(fs::exists(lock));
    EXPECT_LT(::getxattr(lock.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "the ACL stayed";
    ForkedChild outsider([&]() -> int {
        if (!testuser::Become(testuser::kOutsider, dir_)) {
            return 9;
        }
        const bool readsLog = ::open(log.c_str(), O_RDONLY) >= 0;
        return readsLog && ::open(lock.c_str(), O_RDONLY) < 0 ? 0 : 1;
    });
    EXPECT_EQ(outsider.Wait(30000), 0) << "the outsider opened the lock (or could not read the log)";
}

// A lock file an earlier build left private to operator B: A's writes do not fall back to a lock of A's own,
// which B's writes would not see; A's write fails (told) and leaves no lock file behind.
TEST_F(WritersLockTest, AStaleLockOfAnotherUserFailsTheWriteInsteadOfSplittingTheLock) {
    const std::string log = team_ + "/KR7720RMT.INI";
    MakeFile(log, kSettings, testuser::kOperatorA, 0660);
    MakeFile(team_ + "/.KR7720RMT.INI.lock", "", testuser::kOperatorB, 0600);
    const int code = AsOperatorA([&] {
        const bool rewritten = os::RewriteWhole(
            log, [](const std::string&) { return std::optional<std::string>("[COMM]\r\nPortNo=2\r\n"); });
        const bool appended = os::AppendWhole(log, kLine);
        return !rewritten && !appended;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(log), kSettings);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(team_)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".KR7720RMT.INI.lock", "KR7720RMT.INI"}));
    const std::string ownLocks = dir_ + "/run-" + std::to_string(testuser::kOperatorA) + "/quilmar";
    EXPECT_TRUE(!fs::exists(ownLocks) || fs::is_empty(ownLocks)) << "a lock of A's own was taken";
}

// A file this user may not write takes no lock at all: neither a trim nor an append leaves a lock file of any
// kind in the shared folder.
TEST_F(WritersLockTest, AReadOnlyFileLeavesNoLockBehind) {
    const std::string log = team_ + "/OPE.LOG";
    MakeFile(log, kLine, testuser::kOperatorB, 0644);
    const int code = AsOperatorA([&] {
        const bool rewritten =
            os::RewriteWhole(log, [](const std::string&) { return std::optional<std::string>(""); });
        return !rewritten && !os::AppendWhole(log, kLine);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(team_), fs::directory_iterator()), 1);
}

// The access ACL of the file at `path` as the kernel stores it; empty when it has none.
std::string AccessAclOf(const std::string& path) {
    std::string acl(256, '\0');
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    acl.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return acl;
}

// What stands at a log's lock name (next to a log of mode 0666, whose permissions a mend would give the
// lock): operator B's hard link of a terminal database of A's, or of A's empty registration mark (0660, with
// an ACL naming the team), a file of A's with content, and B's own lock file, open to the team only or, as
// his log, to everyone (more than A's umask would let a lock of A's be, but no more than the log's writers).
// A's entry goes in only through a lock file of one name; none of them is mended, since only A's own lock
// file ever is: each keeps its mode, owner, bytes and ACL.
TEST_F(WritersLockTest, OnlyALockFileIsEverMended) {
    const std::string log = team_ + "/OPE.LOG";
    const std::string lock = team_ + "/.OPE.LOG.lock";
    const std::string database = team_ + "/T70000500.mdb";
    const std::string mark = team_ + "/T70000600.mdb.pending";
    const std::string entry = "2031/05/06 10:02:11 ログイン\r\n";
    MakeFile(database, "SQLite format 3", testuser::kOperatorA, 0660);
    MakeFile(mark, "", testuser::kOperatorA, 0660);
    const std::string teamAcl = AclBytes({{0x01, 6, 0xffffffff},
                                          {0x04, 6, 0xffffffff},
                                          {0x08, 6, testuser::kTeam},
                                          {0x10, 6, 0xffffffff},
                                          {0x20, 0, 0xffffffff}});
    // Without ACLs on this file system the mark's mode alone shows a mend.
    ::setxattr(mark.c_str(), "system.posix_acl_access", teamAcl.data(), teamAcl.size(), 0);
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool entered;
    };
    const Case cases[] = {
        {"a database of A's linked at the lock's name",
         [&] { ASSERT_EQ(::link(database.c_str(), lock.c_str()), 0); }, false},
        {"A's empty mark linked there", [&] { ASSERT_EQ(::link(mark.c_str(), lock.c_str()), 0); }, false},
        {"a file of A's with content there", [&] { MakeFile(lock, "held", testuser::kOperatorA, 0644); },
         false},
        {"B's lock file, open to the team only", [&] { MakeFile(lock, "", testuser::kOperatorB, 0660); },
         true},
        {"B's lock file, open to everyone as his log is",
         [&] { MakeFile(lock, "", testuser::kOperatorB, 0666); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(lock.c_str());
        MakeFile(log, kLine, testuser::kOperatorB, 0666);
        c.plant();
        const Snapshot before = SnapshotOf(lock);
        const std::string aclBefore = AccessAclOf(lock);
        EXPECT_EQ(AsOperatorA([&] { return os::AppendWhole(log, entry) == c.entered; }), 0)
            << (c.entered ? "the entry was refused" : "the entry was made");
        EXPECT_EQ(SnapshotOf(lock), before);
        EXPECT_EQ(AccessAclOf(lock), aclBefore);
        EXPECT_EQ(ReadFile(log), c.entered ? kLine + entry : std::string(kLine));
    }
    EXPECT_EQ(SnapshotOf(database).mode, 0660u);
}

}  // namespace
