// Each folder includes headers only from its own level and the levels below it:
// platform ← core ← db ← db/tables ← regdata, link ← app, editor, cards, print, backup ← the programs, and
// QuilmarReport (reportapp) and the installer (install) use db and below. Every target has the whole tree on
// its include path, so a header of a folder above still compiles: the sources are read for it instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// The folders no library folder includes from: the screens' and the whole program's.
const std::vector<std::string> kScreens = {"app/", "editor/", "cards/", "print/", "backup/", "gallery/"};

std::vector<std::string> AndScreens(std::initializer_list<const char*> folders) {
    std::vector<std::string> above(folders.begin(), folders.end());
    above.insert(above.end(), kScreens.begin(), kScreens.end());
    return above;
}

struct Level {
    std::string folder;  // below the source root; a subfolder that is a level of its own is left out
    std::vector<std::string> above;  // include prefixes of the folders above it
};

const std::vector<Level>& Levels() {
    static const std::vector<Level> levels = {
        {"platform", AndScreens({"core/", "db/", "regdata/", "link/", "reportapp/", "install/"})},
        {"core", AndScreens({"db/", "regdata/", "link/", "reportapp/", "install/"})},
        {"db", AndScreens({"db/tables/", "regdata/", "link/", "reportapp/", "install/"})},
        {"db/tables", AndScreens({"regdata/", "link/", "reportapp/", "install/"})},
        {"regdata", AndScreens({"reportapp/", "install/"})},
        {"link", AndScreens({"reportapp/", "install/"})},
        {"reportapp", AndScreens({"db/tables/", "regdata/", "link/", "install/"})},
        {"install", AndScreens({"regdata/", "link/"})},
    };
    return levels;
}

const Level& LevelOf(const std::string& folder) {
    const auto& levels = Levels();
    return *std::find_if(levels.begin(), levels.end(), [&](const Level& l) { return l.folder == folder; });
}

bool IsLevelOfItsOwn(const fs::path& root, const fs::path& folder) {
    for (const Level& level : Levels()) {
        if (folder == root / level.folder) {
            return true;
        }
    }
    return false;
}

struct Sources {
    std::vector<fs::path> files;
    std::vector<std::string> upward;  // "<file>:<line> includes <header>"
};

// Reads every .h and .cpp of the level's folder and its subfolders, but not those of another level.
Sources Read(const fs::path& root, const Level& level) {
    // Quoted or angled: the include path reaches the tree both ways.
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    Sources sources;
    for (auto it = fs::recursive_directory_iterator(root / level.folder);
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && IsLevelOfItsOwn(root, it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp")) {
            continue;
        }
        sources.files.push_back(it->path());
        std::ifstream in(it->path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) {
                continue;
            }
            for (const std::string& prefix : level.above) {
                if (match[1].str().starts_with(prefix)) {
                    sources.upward.push_back(fs::relative(it->path(), root).string() + ":" +
                                             std::to_string(number) + " includes " + match[1].str());
                }
            }
        }
    }
    return sources;
}

TEST(IncludeDirection, NoFolderIncludesAHeaderOfAFolderAboveIt) {
    for (const Level& level : Levels()) {
        SCOPED_TRACE(level.folder);
        const Sources sources = Read(QUILMAR_SOURCE_ROOT, level);
        // A folder read empty (a moved tree, a wrong root) would pass without looking at anything.
        EXPECT_FALSE(sources.files.empty());
        EXPECT_EQ(sources.upward, std::vector<std::string>{});
    }
}

// A tree of a few planted sources: what the reading finds there is what it finds in the real one.
class PlantedTree : public ::testing::Test {
  protected:
    void Plant(const std::string& file, const std::string& text) const {
        fs::create_directories((dir.Path() / file).parent_path());
        std::ofstream(dir.Path() / file) << text;
    }

    TempDir dir;
};

TEST_F(PlantedTree, FindsEachUpwardIncludeByFileAndLineAndOnlyThose) {
    Plant(
        "db/Below.h",
        "#pragma once\n#include \"platform/sql/Sql.h\"\n#include <install/Angle.h>\n#include <sys/stat.h>\n");
    Plant("db/Up.cpp",
          "#include \"db/Below.h\"\n\n  #  include \"install/SystemDbSchema.h\"\n"
          "#include \"printer/Other.h\"\n#include \"db/tables/CKihonTable.h\"\n");
    Plant("db/notes.txt", "#include \"app/Shell.h\"\n");
    // db/tables is a level of its own, above db: its includes of db/tables are read under it, not under db.
    Plant("db/tables/CKihonTable.cpp",
          "#include \"db/tables/CKihonTable.h\"\n#include \"print/Fillers.h\"\n");
    Plant("reportapp/main.cpp", "#include \"db/PrintDbSchema.h\"\n#include \"install/PrintDbSchema.h\"\n");

    const struct {
        const char* folder;
        std::vector<std::string> upward;
    } cases[] = {
        {"db",
         {"db/Below.h:3 includes install/Angle.h", "db/Up.cpp:3 includes install/SystemDbSchema.h",
          "db/Up.cpp:5 includes db/tables/CKihonTable.h"}},
        {"db/tables", {"db/tables/CKihonTable.cpp:2 includes print/Fillers.h"}},
        {"reportapp", {"reportapp/main.cpp:2 includes install/PrintDbSchema.h"}},
    };
    for (const auto& c : cases) {
        const Level& level = LevelOf(c.folder);
        SCOPED_TRACE(level.folder);
        std::vector<std::string> upward = Read(dir.Path(), level).upward;
        std::sort(upward.begin(), upward.end());
        EXPECT_EQ(upward, c.upward);
    }
}

}  // namespace
