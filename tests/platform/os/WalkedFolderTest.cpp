// What the program removes, renames, links and makes in a team folder acts in the folder it walked to, as its
// opens do: another member's link put at a folder of the path, before the operation or swapped in while it
// runs, never turns it onto an operator's private folder. And a file a rewrite puts in place of another
// member's never takes a set-id, sticky or execute bit from it, nor one the umask takes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TeamFolder.h"
#include "platform/os/Clock.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"
#include "tests/support/SwapLoop.h"

namespace {

constexpr const char* kTeamNotes = "the team's notes, 2031/05/07\n";

// One operation of operator A on `team`/COMM/notes.txt (or beside it); what it returns does not matter, only
// what it leaves in A's private folder.
struct FolderOpCase {
    const char* name;
    std::function<void(const std::string& team)> run;
};

void PrintTo(const FolderOpCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<FolderOpCase>& FolderOps() {
    static const std::vector<FolderOpCase> ops{
        {"RemoveFile",
         [](const std::string& team) {
             // Put back through the door first, so that every turn has a team file to remove and can race.
             const std::string notes = team + "/COMM/notes.txt";
             const os::UniqueFd back(os::OpenInPlace(notes, O_WRONLY | O_CREAT | O_TRUNC, os::kNewFileMode));
             if (back.Ok()) {
                 os::WriteAll(back.Get(), kTeamNotes);
             }
             os::RemoveFile(notes);
         }},
        {"ReplaceFile",
         [](const std::string& team) {
             os::WriteAndRename(team + "/staged.txt", kTeamNotes, std::nullopt);
             os::ReplaceFile(team + "/staged.txt", team + "/COMM/notes.txt");
         }},
        {"TempFileReplace",
         [](const std::string& team) {
             os::TempFile work(team + "/staged");
             if (work.WriteAndClose(kTeamNotes)) {
                 work.Replace(team + "/COMM/notes.txt");
             }
         }},
        {"MakeFolder", [](const std::string& team) { os::MakeFolder(team + "/COMM/RIREKI"); }},
        {"WriteAndRename",
         [](const std::string& team) {
             os::WriteAndRename(team + "/COMM/notes.txt", kTeamNotes, std::nullopt);
         }},
        {"RewriteWhole",
         [](const std::string& team) {
             os::RewriteWhole(team + "/COMM/notes.txt",
                              [](const std::string& data) { return std::optional<std::string>(data + "+"); });
         }},
    };
    return ops;
}

class MemberFolderLink : public ostest::TeamFolder, public testing::WithParamInterface<FolderOpCase> {
  protected:
    // The team's COMM/ with a notes file of its own, and beside it B's link to A's private folder.
    void SetUp() override {
        ostest::TeamFolder::SetUp();
        if (IsSkipped()) {
            return;
        }
        comm_ = team_ + "/COMM";
        link_ = team_ + "/COMM.b";
        MakeFolder(comm_, testuser::kOperatorA);
        MakeFile(comm_ + "/notes.txt", kTeamNotes, testuser::kOperatorA, 0660);
        PlantLink(home_, link_, testuser::kOperatorB);
    }
    // A's private folder is as it was: the one file, with its bytes, inode, owner and mode.
    void ExpectPrivateFolderKept(const ostest::Snapshot& before) {
        EXPECT_EQ(ostest::SnapshotOf(secret_), before);
        EXPECT_EQ(ostest::NamesIn(home_), std::vector<std::string>{"notes.txt"});
    }

    std::string comm_;
    std::string link_;
};

// B's link stands at COMM/ before A's operation: nothing of it reaches A's private folder.
TEST_P(MemberFolderLink, ALinkPutAtAFolderBeforeTheOperationIsNotFollowed) {
    ASSERT_EQ(::renameat2(AT_FDCWD, comm_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE), 0);
    const ostest::Snapshot before = ostest::SnapshotOf(secret_);
    EXPECT_EQ(AsOperatorA([&] {
                  GetParam().run(team_);
                  return true;
              }),
              0);
    ExpectPrivateFolderKept(before);
}

// B keeps exchanging COMM/ with his link while A repeats the operation: however the two meet, nothing of it
// reaches A's private folder.
TEST_P(MemberFolderLink, ALinkSwappedInDuringTheOperationIsNotFollowed) {
    const ostest::Snapshot before = ostest::SnapshotOf(secret_);
    {
        SwapLoop member(comm_, link_, testuser::kOperatorB, dir_);
        EXPECT_EQ(AsOperatorA([&] {
                      const std::uint32_t start = os::TickCount();
                      for (int i = 0; i < 400 && os::TicksElapsed(start, os::TickCount()) < 4000; ++i) {
                          GetParam().run(team_);
                      }
                      return true;
                  }),
                  0);
        EXPECT_TRUE(member.Stop()) << "the member never swapped the folders";
    }
    ExpectPrivateFolderKept(before);
}

INSTANTIATE_TEST_SUITE_P(Operations, MemberFolderLink, testing::ValuesIn(FolderOps()),
                         [](const testing::TestParamInfo<FolderOpCase>& info) {
                             return std::string(info.param.name);
                         });

struct ModeCase {
    const char* name;
    mode_t planted;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

// The umask the README gives every operator of a team.
constexpr mode_t kTeamUmask = 007;

class PlantedMode : public ostest::TeamFolder, public testing::WithParamInterface<ModeCase> {};

// B puts a file of his at a name A rewrites (a log trimmed, the settings saved), with a set-id, sticky or
// execute bit, or open to everyone: A's new file keeps only the read and write bits a new file of A's has, so
// that B cannot run it as A and no one outside the team may read or write it; and so does the lock A's
// program makes beside it.
TEST_P(PlantedMode, ARewriteTakesOnlyTheReadAndWriteBitsANewFileHas) {
    const std::string log = team_ + "/OPE.LOG";
    MakeFile(log, "line 1\nline 2\n", testuser::kOperatorB, GetParam().planted);
    EXPECT_EQ(AsOperatorA([&] {
                  ::umask(kTeamUmask);
                  return os::RewriteWhole(log, [](const std::string& data) {
                      return std::optional<std::string>(data.substr(data.find('\n') + 1));
                  });
              }),
              0);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testuser::kOperatorA) << "not rewritten";
    EXPECT_EQ(st.st_mode & 07777, GetParam().planted & 0666 & ~kTeamUmask);
    EXPECT_EQ(ostest::ReadFile(log), "line 2\n");
    struct stat lock {};
    ASSERT_EQ(::stat((team_ + "/.OPE.LOG.lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 07777, 0660u);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlantedMode,
                         testing::Values(ModeCase{"SetUserAndGroupId", 06770}, ModeCase{"SetGroupId", 02770},
                                         ModeCase{"Executable", 0770}, ModeCase{"StickyAndOpen", 01777},
                                         ModeCase{"OpenToAll", 0777}, ModeCase{"WritableByAll", 0666}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             return std::string(info.param.name);
                         });

struct PathFormCase {
    const char* name;
    const char* path;  // under the test's folder, which holds the file "f" and the folder "d"
    std::function<bool(const std::string&)> op;
    bool expected;
    int error;  // errno when `expected` is false
};

void PrintTo(const PathFormCase& c, std::ostream* out) {
    *out << c.name;
}

class PathForms : public ostest::RuntimeTest, public testing::WithParamInterface<PathFormCase> {};

// The forms of a path the callers give keep their meaning now that every operation walks its folder first: a
// missing folder holds nothing to remove or to keep a new file from, a name with a slash after it is a
// folder, the root folder is there.
TEST_P(PathForms, MeanWhatTheyMeantBefore) {
    std::ofstream(dir_ + "/f") << "kept";
    ASSERT_EQ(::mkdir((dir_ + "/d").c_str(), 0700), 0);
    const std::string path = GetParam().path[0] == '/' ? GetParam().path : dir_ + "/" + GetParam().path;
    errno = 0;
    EXPECT_EQ(GetParam().op(path), GetParam().expected);
    if (!GetParam().expected) {
        EXPECT_EQ(errno, GetParam().error) << std::strerror(errno);
    }
    EXPECT_EQ(ostest::ReadFile(dir_ + "/f"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PathForms,
    testing::Values(PathFormCase{"RemoveInAMissingFolder", "none/f",
                                 [](const std::string& p) { return os::RemoveFile(p); }, true, 0},
                    PathFormCase{"ReplaceInAMissingFolder", "none/f",
                                 [](const std::string& p) { return os::MayReplace(p); }, true, 0},
                    PathFormCase{"RemoveAFileNamedAsAFolder", "f/",
                                 [](const std::string& p) { return os::RemoveFile(p); }, false, ENOTDIR},
                    PathFormCase{"ReplaceAFileNamedAsAFolder", "f/",
                                 [](const std::string& p) { return os::MayReplace(p); }, false, ENOTDIR},
                    PathFormCase{"RemoveAFolderNamedWithASlash", "d/",
                                 [](const std::string& p) { return os::RemoveFile(p); }, false, EISDIR},
                    PathFormCase{"RemoveTheRoot", "/", [](const std::string& p) { return os::RemoveFile(p); },
                                 false, EISDIR},
                    PathFormCase{"MakeTheRoot", "/", [](const std::string& p) { return os::MakeFolder(p); },
                                 true, 0},
                    PathFormCase{"MakeAFolderThereWithASlash", "d/",
                                 [](const std::string& p) { return os::MakeFolder(p); }, true, 0},
                    PathFormCase{"MakeAFolderInAMissingFolder", "none/d",
                                 [](const std::string& p) { return os::MakeFolder(p); }, false, ENOENT}),
    [](const testing::TestParamInfo<PathFormCase>& info) { return std::string(info.param.name); });

}  // namespace
