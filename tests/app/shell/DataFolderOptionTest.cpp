// The data folder option of the program's command line, as it is left after the Qt application object took
// its own arguments.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DataFolderOption.h"

namespace {

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::string folder;  // a relative one is taken from the working folder
    bool valid;
};

class DataFolderOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(DataFolderOptionTest, NamesTheFolderAbsoluteWithItsSlash) {
    const OptionCase& c = GetParam();
    std::string expected = c.folder;
    if (!expected.empty() && expected.front() != '/') {
        expected = std::filesystem::current_path().string() + "/" + expected;
    }
    const DataFolderOption option = ParseDataFolderOption(c.args);
    EXPECT_EQ(option.valid, c.valid);
    EXPECT_EQ(option.folder, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderOptionTest,
    testing::Values(
        OptionCase{"None", {}, "", true}, OptionCase{"OtherArgumentsOnly", {"-x", "/srv/quilmar"}, "", true},
        OptionCase{"SeparateValue", {"--data-folder", "/srv/quilmar-daten"}, "/srv/quilmar-daten/", true},
        OptionCase{"JoinedValue", {"--data-folder=/srv/team data/"}, "/srv/team data/", true},
        OptionCase{"Relative", {"--data-folder", "teams/../team7"}, "team7/", true},
        OptionCase{"LastOneCounts",
                   {"--data-folder=/srv/first", "-v", "--data-folder", "/srv/second"},
                   "/srv/second/",
                   true},
        OptionCase{"MissingValue", {"--data-folder"}, "", false},
        OptionCase{"EmptyJoinedValue", {"--data-folder="}, "", false},
        OptionCase{"OtherOptionOfTheSameStem", {"--data-folders=/srv/x"}, "", true}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

}  // namespace
