// The data folder option of the program's command line, as it is left after the Qt application object took
// its own arguments.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DataFolderOption.h"

namespace {

// One command line, the folder it must yield and the refusal it must yield; name becomes the
// case's name in the test output.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::string folder;   // a relative one is taken from the working folder
    const char* refused;  // the first line of the box; nullptr: the command line is taken
};

class DataFolderOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(DataFolderOptionTest, NamesTheFolderAbsoluteWithItsSlashOrRefusesTheCommandLine) {
    const OptionCase& c = GetParam();
    std::string expected = c.folder;
    // An expected relative folder is made absolute at run time, e.g. "team7/" becomes the working
    // folder plus "/team7/"; the parser's folder must then match exactly, with its trailing slash.
    if (!expected.empty() && expected.front() != '/') {
        expected = std::filesystem::current_path().string() + "/" + expected;
    }
    const DataFolderOption option = ParseDataFolderOption(c.args);
    EXPECT_EQ(option.folder, expected);
    // A refusal is its first line followed by the usage line; a command line that is taken leaves
    // refusal empty.
    EXPECT_EQ(option.refusal,
              c.refused == nullptr
                  ? ""
                  : std::string(c.refused) + "\n使い方: Quilmar [--data-folder <データフォルダ>]");
}

constexpr const char* kNoFolder = "起動オプション --data-folder にフォルダの指定がありません。";

// The cases cover separate and joined values, ".." resolved ("teams/../team7" gives "team7/"), the
// last repetition winning, missing and empty values, near spellings of the option, a folder
// without the option, and an unknown option after a good one, which refuses the whole line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderOptionTest,
    testing::Values(
        OptionCase{"None", {}, "", nullptr},
        OptionCase{"SeparateValue", {"--data-folder", "/srv/quilmar-daten"}, "/srv/quilmar-daten/", nullptr},
        OptionCase{"JoinedValue", {"--data-folder=/srv/team data/"}, "/srv/team data/", nullptr},
        OptionCase{"Relative", {"--data-folder", "teams/../team7"}, "team7/", nullptr},
        OptionCase{"LastOneCounts",
                   {"--data-folder=/srv/first", "--data-folder", "/srv/second"},
                   "/srv/second/",
                   nullptr},
        OptionCase{"MissingValue", {"--data-folder"}, "", kNoFolder},
        OptionCase{"EmptyJoinedValue", {"--data-folder="}, "", kNoFolder},
        OptionCase{"MisspeltOption",
                   {"--data-foler=/srv/x"},
                   "",
                   "起動オプション --data-foler=/srv/x は使用できません。"},
        OptionCase{"OtherOptionOfTheSameStem",
                   {"--data-folders", "/srv/x"},
                   "",
                   "起動オプション --data-folders は使用できません。"},
        OptionCase{
            "FolderWithoutTheOption", {"/srv/quilmar"}, "", "起動オプション /srv/quilmar は使用できません。"},
        OptionCase{"UnknownAfterAGoodOne",
                   {"--data-folder=/srv/x", "-v"},
                   "",
                   "起動オプション -v は使用できません。"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

}  // namespace
