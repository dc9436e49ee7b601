#include "db/tables/CKihonTable.h"
#include "editor/CommMethodRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CheckCase {
    const char* name;
    int mode, lineKind;
    int a, b, c;  // stored methods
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
    rec.LINE_KIND = 2;
    EXPECT_EQ(editor::CheckCommMethods(rec, c.mode, c.lineKind), c.wantResult);
    EXPECT_EQ(rec.TUHOSAKI_COMMFORM_A, c.wantA);
    EXPECT_EQ(rec.TUHOSAKI_COMMFORM_B, c.wantB);
    EXPECT_EQ(rec.TUHOSAKI_COMMFORM_C, c.wantC);
    EXPECT_EQ(rec.LINE_KIND, 2) << "no other field changes";
}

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
    EXPECT_EQ(editor::CommMethodAt(1, 0, 1), -1);
    EXPECT_EQ(editor::CommMethodLabelList(3, 0), "QN-PB\tZUR-PB\t音声");
    EXPECT_EQ(editor::DefaultCommMethod(3), 5);
    EXPECT_EQ(editor::DefaultCommMethod(2), 0);
}

TEST(CommMethodRulesTest, OutOfRangeNeverReadsOutsideTheTables) {
    for (int v : {-1, 4, 1000, -1000}) {
        EXPECT_EQ(editor::CommMethodLabelList(v, 0), "");
        EXPECT_EQ(editor::CommMethodLabelList(0, v), "");
        EXPECT_EQ(editor::IndexOfCommMethod(v, 0, 0), -1);
        EXPECT_EQ(editor::CommMethodAt(0, v, 0), -1);
        EXPECT_EQ(editor::CommMethodAt(0, 0, v), -1);
    }
}

}  // namespace
