/*
 * Tests the editor's communication-method rules for report destinations. CheckCommMethods is fed
 * stored methods by mode and line kind and must replace only codes the row does not allow,
 * returning 1 only when nothing needed replacing. The lookup functions are checked against each
 * other: the tab-separated label list, the code at each drop-down slot, the slot of a code and the
 * default. A written-out table of every row's ten slots and a table of label texts by code tie
 * each shown label to the code that gets stored.
 */
#include "db/tables/CKihonTable.h"
#include "editor/CommMethodRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One CheckCommMethods case: the mode and line kind passed in, the three stored codes, the three
// codes expected after the check, and the expected return value.
struct CheckCase {
    const char* name;
    int mode, lineKind;
    int a, b, c;  // stored methods
    // Expected codes after the check, followed by the expected return.
    int wantA, wantB, wantC;
    int wantResult;
};

class CheckCommMethodsTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckCommMethodsTest, ReplacesOnlyWhatIsNotAllowed) {
    const CheckCase& c = GetParam();
    KIHON_REC rec;
    rec.TUHOSAKI_COMMFORM_A = static_cast<std::uint8_t>(c.a);
    rec.TUHOSAKI_COMMFORM_B = static_cast<std::uint8_t>(c.b);
    rec.TUHOSAKI_COMMFORM_C = static_cast<std::uint8_t>(c.c);
    // LINE_KIND is a sentinel. The line kind goes in as an argument, and this field must come back
    // untouched.
    rec.LINE_KIND = 2;
    // Across the cases, the return is 1 only when all three codes are already allowed for a mode
    // and line kind in the table. It is 0 when any code is replaced, and also when the mode or
    // line kind is outside the table, where nothing changes.
    EXPECT_EQ(editor::CheckCommMethods(rec, c.mode, c.lineKind), c.wantResult);
    EXPECT_EQ(rec.TUHOSAKI_COMMFORM_A, c.wantA);
    EXPECT_EQ(rec.TUHOSAKI_COMMFORM_B, c.wantB);
    EXPECT_EQ(rec.TUHOSAKI_COMMFORM_C, c.wantC);
    EXPECT_EQ(rec.LINE_KIND, 2) << "no other field changes";
}

// Example: mode 3 with PB (line kind 0) allows 5, 4 and 9. Stored 0, 9, 5 become 5, 9, 5, because
// 0 is replaced by the mode's default 5. With DP10 (line kind 1) in mode 2, the PB row {0, 9}
// applies, so 1 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCommMethodsTest,
    testing::Values(CheckCase{"Mode3PbModemBecomesQnPb", 3, 0, 0, 9, 5, 5, 9, 5, 0},
                    CheckCase{"Mode2Dp10", 2, 1, 0, 9, 1, 0, 9, 0, 0},
                    CheckCase{"Mode1Isdn", 1, 3, 0, 1, 2, 0, 1, 0, 0},
                    CheckCase{"Mode0IsdnAllAllowed", 0, 3, 0, 3, 2, 0, 3, 2, 1},
                    CheckCase{"Mode0PbOnlyBadOnesChange", 0, 0, 1, 0, 1, 0, 0, 0, 0},
                    CheckCase{"Mode3IsdnAllowed", 3, 3, 5, 6, 8, 5, 6, 8, 1},
                    CheckCase{"ByteAboveEveryCode", 2, 0, 255, 0, 9, 0, 0, 9, 0},
                    CheckCase{"ModeOutsideTableChangesNothing", 4, 0, 7, 7, 7, 7, 7, 7, 0},
                    CheckCase{"LineKindOutsideTableChangesNothing", 0, 200, 1, 1, 1, 1, 1, 1, 0}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(CommMethodRulesTest, PositionsAndCodesAgreeWithTheLabels) {
    // Only labelled positions are checked. Mode 0 ISDN fills its spare slots with code 0, and
    // IndexOfCommMethod gives the first match, so a round trip holds only for the four positions
    // that have labels.
    for (int mode = 0; mode < 4; ++mode) {
        for (int kind = 0; kind < 4; ++kind) {
            const std::string labels(editor::CommMethodLabelList(mode, kind));
            int positions = 1;
            for (char ch : labels)
                positions += ch == '\t';
            for (int p = 0; p < positions; ++p) {
                const int code = editor::CommMethodAt(mode, kind, p);
                ASSERT_GE(code, 0) << mode << "/" << kind << " position " << p;
                EXPECT_EQ(editor::IndexOfCommMethod(mode, kind, code), p) << mode << "/" << kind;
            }
            EXPECT_EQ(editor::CommMethodAt(mode, kind, 0), editor::DefaultCommMethod(mode));
        }
    }
}

TEST(CommMethodRulesTest, LookUps) {
    EXPECT_EQ(editor::IndexOfCommMethod(0, 3, 0), 0);
    EXPECT_EQ(editor::IndexOfCommMethod(0, 3, 3), 3);
    EXPECT_EQ(editor::IndexOfCommMethod(0, 3, 5), -1);
    EXPECT_EQ(editor::CommMethodAt(3, 3, 2), 7);
    EXPECT_EQ(editor::CommMethodAt(0, 3, 9), 0) << "mode 0 ISDN repeats the modem in its spare slots";
    // Mode 1 PB offers a single method, so slot 1 holds no code.
    EXPECT_EQ(editor::CommMethodAt(1, 0, 1), -1);
    EXPECT_EQ(editor::CommMethodLabelList(3, 0), "QN-PB\tZUR-PB\t音声");
    EXPECT_EQ(editor::DefaultCommMethod(3), 5);
    EXPECT_EQ(editor::DefaultCommMethod(2), 0);
}

TEST(CommMethodRulesTest, OutOfRangeNeverReadsOutsideTheTables) {
    // Values below, just past and far past both ends must give an empty label list and -1, for
    // each argument in turn.
    for (int v : {-1, 4, 1000, -1000}) {
        EXPECT_EQ(editor::CommMethodLabelList(v, 0), "");
        EXPECT_EQ(editor::CommMethodLabelList(0, v), "");
        EXPECT_EQ(editor::IndexOfCommMethod(v, 0, 0), -1);
        EXPECT_EQ(editor::CommMethodAt(0, v, 0), -1);
        EXPECT_EQ(editor::CommMethodAt(0, 0, v), -1);
    }
}

}  // namespace

namespace {

// The label the report-destination grid shows for each method code.
constexpr std::array<std::string_view, 10> kLabelOfCode = {
    "ﾓﾃﾞﾑ",  "ﾊﾟｹｯﾄ",         "ﾕｰｻﾞ(送達なし)", "ﾕｰｻﾞ(送達あり)", "ZUR-PB",
    "QN-PB", "ZUR-UUI(なし)", "ZUR-UUI(あり)",  "PD-ﾊﾟｹｯﾄ",       "音声"};

// The ten slots of every row by mode and line kind (PB, DP10 and DP20 share a row), written out whole.
struct RowCase {
    int mode;
    bool isdn;
    std::array<int, editor::kCommMethodSlots> slots;
};
// The rows in mode order, non-ISDN then ISDN, with -1 for an empty slot. Mode 0 ISDN is the only
// row whose spare slots repeat a code instead of holding -1.
constexpr std::array<RowCase, 8> kRows = {{
    {0, false, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {0, true, {0, 1, 2, 3, 0, 0, 0, 0, 0, 0}},
    {1, false, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {1, true, {0, 1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {2, false, {0, 9, -1, -1, -1, -1, -1, -1, -1, -1}},
    {2, true, {0, 1, 2, 3, -1, -1, -1, -1, -1, -1}},
    {3, false, {5, 4, 9, -1, -1, -1, -1, -1, -1, -1}},
    {3, true, {5, 6, 7, 8, -1, -1, -1, -1, -1, -1}},
}};

// Every row, slot by slot, and the label at each drop-down position names the code stored for it: two labels
// swapped in one row would store a method other than the one the operator picked.
TEST(CommMethodRulesTest, EveryRowStoresTheCodeOfTheLabelShown) {
    for (const RowCase& row : kRows) {
        // An ISDN row is checked with line kind 3. Any other row is checked once for each of line
        // kinds 0, 1 and 2, which share it.
        for (int kind : row.isdn ? std::vector<int>{3} : std::vector<int>{0, 1, 2}) {
            const std::string where = std::to_string(row.mode) + "/" + std::to_string(kind);
            std::vector<std::string> labels;
            const std::string list(editor::CommMethodLabelList(row.mode, kind));
            // Splits the list on tabs. For the last piece, tab is npos and substr takes the rest.
            for (std::size_t from = 0;;) {
                const std::size_t tab = list.find('\t', from);
                labels.push_back(list.substr(from, tab == std::string::npos ? tab : tab - from));
                if (tab == std::string::npos)
                    break;
                from = tab + 1;
            }
            for (int slot = 0; slot < editor::kCommMethodSlots; ++slot) {
                const int code = editor::CommMethodAt(row.mode, kind, slot);
                EXPECT_EQ(code, row.slots[static_cast<std::size_t>(slot)]) << where << " slot " << slot;
                // A slot that has a label must hold a real code, and the label must be the text of
                // that code.
                if (static_cast<std::size_t>(slot) < labels.size()) {
                    ASSERT_GE(code, 0) << where;
                    EXPECT_EQ(labels[static_cast<std::size_t>(slot)],
                              kLabelOfCode[static_cast<std::size_t>(code)])
                        << where << " position " << slot;
                }
            }
            const auto shown = static_cast<std::size_t>(
                std::count_if(row.slots.begin(), row.slots.end(), [](int c) { return c >= 0; }));
            // The number of labels equals the number of slots with a code, except for mode 0 ISDN,
            // which shows four labels while all ten slots hold codes.
            EXPECT_EQ(labels.size(), row.mode == 0 && row.isdn ? 4u : shown) << where;
        }
    }
}

}  // namespace
