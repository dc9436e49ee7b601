// The two-user setting of the database tests: under one base folder, a team folder with its `MDB/` set up as
// the README tells, and operator A's private folder (0700) with an `MDB/` of its own beside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/OtherUser.h"

namespace sqltest {

inline std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Makes both folders: `makeTeamFiles` fills the team's `MDB/` before the whole tree is given to the team; A's
// two folders are A's.
inline void MakeTeamAndPrivateFolders(const std::string& base, const std::string& team,
                                      const std::string& home, const std::function<void()>& makeTeamFiles) {
    ::chmod(base.c_str(), 0755);
    ASSERT_EQ(::mkdir(team.c_str(), 0770), 0);
    ASSERT_EQ(::mkdir((team + "/MDB").c_str(), 0770), 0);
    makeTeamFiles();
    ASSERT_TRUE(testuser::ShareTreeWithTeam(team));
    for (const std::string& folder : {home, home + "/MDB"}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    }
}

}  // namespace sqltest
