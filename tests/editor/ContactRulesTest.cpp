/*
 * Checks the editor's contact-rule helpers as plain functions: the sizes and texts of the choice
 * lists, the mapping between a list index and a pair of stored bytes, alarm outputs packed into
 * two grid cells and back with their range check, and the padding of name and signal cells.
 */
#include <gtest/gtest.h>

#include "editor/ContactRules.h"

namespace {

TEST(ContactRules, ItemsAndTheirValues) {
    EXPECT_EQ(editor::DetectionTimeItems().size(), 16u);
    EXPECT_EQ(editor::NonActivityItems().size(), 110u);
    EXPECT_EQ(editor::NonActivityItems()[47], "23.5時間");
    EXPECT_EQ(editor::NonActivityItems()[48], "1日");
    EXPECT_EQ(editor::PulseTimeItems().size(), 120u);
    EXPECT_EQ(editor::PulseTimeItems()[119], "60分");
    using Pair = std::pair<std::uint8_t, std::uint8_t>;
    // Index 47 maps to {1, 47} and 48 to {2, 1}, so {2, 62} comes back as 48 + 61 = 109, the last
    // of the 110 items; index 0 gives {0, 0}.
    EXPECT_EQ(editor::NonActivityFromItem(47), (Pair{1, 47}));
    EXPECT_EQ(editor::NonActivityFromItem(48), (Pair{2, 1}));
    EXPECT_EQ(editor::NonActivityFromItem(0), (Pair{0, 0}));
    EXPECT_EQ(editor::NonActivityToItem(2, 62), 109);
    // Pulse indexes up to 59 keep a first byte of 0 with the index as the second; 119 becomes {1,
    // 60}, and {1, 60} maps back to 119.
    EXPECT_EQ(editor::PulseFromItem(59), (Pair{0, 59}));
    EXPECT_EQ(editor::PulseFromItem(119), (Pair{1, 60}));
    EXPECT_EQ(editor::PulseToItem(1, 60), 119);
    EXPECT_EQ(editor::InputKindToItem(3), 2);
    EXPECT_EQ(editor::InputKindFromItem(2), 2);
    EXPECT_EQ(editor::InputKindFromItem(3), 4);
    EXPECT_EQ(editor::OutputFactors(8), (Pair{7, 0}));
    EXPECT_EQ(editor::OutputFactors(0), (Pair{0, 0}));
    EXPECT_TRUE(editor::IsPulseMethod(9));
    EXPECT_FALSE(editor::IsPulseMethod(3));
}

TEST(ContactRules, AlarmOutputs) {
    // The hyphen of the device cell is dropped and the channel appended; two blank cells give five
    // underscores, which read back as two empty cells.
    EXPECT_EQ(editor::AlarmOutFromCells("T-01", "01"), "T0101");
    EXPECT_EQ(editor::AlarmOutFromCells("  ", ""), "_____");
    EXPECT_EQ(editor::AlarmOutToCells("O0315"), (std::pair<std::string, std::string>{"O-03", "15"}));
    EXPECT_EQ(editor::AlarmOutToCells("_____"), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(editor::CheckAlarmOutput(1, "T-01", "04"), "警報出力先1:チェネルＩＤの範囲は1～3までです。");
    EXPECT_EQ(editor::CheckAlarmOutput(1, "I-02", "07"), "警報出力先1:チェネルＩＤの範囲は1～6までです。");
    EXPECT_EQ(editor::CheckAlarmOutput(2, "O-01", "15"), "");
    EXPECT_EQ(editor::CheckAlarmOutput(1, "  ", "01"), "警報出力先1:装置ＩＤを選択してください");
    TERMCONSTRUCT_REC config;
    config.INDEVICE_UMU[1] = 1;
    config.OUTDEVICE_UMU[0] = 1;
    config.SCHEDULER_UMU[3] = 1;
    // A set flag at slot n of a device array is offered as its letter and n + 1, so
    // INDEVICE_UMU[1] gives I-02; the blank item and T-01 always come first, and with 3 as the
    // second argument only those two are offered.
    EXPECT_EQ(editor::AlarmDeviceItems(config, 0),
              (std::vector<std::string>{"  ", "T-01", "I-02", "O-01", "S-04"}));
    EXPECT_EQ(editor::AlarmDeviceItems(config, 3), (std::vector<std::string>{"  ", "T-01"}));
}

TEST(ContactRules, NamesAndSignalCells) {
    EXPECT_EQ(editor::NameToCell(std::string(24, '_')), "");
    EXPECT_EQ(editor::NameFromCell("", 24), std::string(24, '_'));
    // Digits are zero-padded to the width, an empty cell becomes underscores, and a cell that
    // already holds underscores stays as it is.
    EXPECT_EQ(editor::SignalCellOnLeave("7", 3), "007");
    EXPECT_EQ(editor::SignalCellOnLeave("7", 2), "07");
    EXPECT_EQ(editor::SignalCellOnLeave("", 2), "__");
    EXPECT_EQ(editor::SignalCellOnLeave("___", 3), "___");
}

TEST(ContactRules, ListItemsKeepABlankFirstItem) {
    // The alarm-output channel lists begin with a blank item: without it a channel could not be cleared.
    EXPECT_EQ(editor::TabList({"", "01", "02"}), "\t01\t02");
    EXPECT_EQ(editor::TabList({"なし", "あり"}), "なし\tあり");
    const std::vector<std::string> items{"", "01"};
    EXPECT_EQ(editor::ItemOf(items, "01"), 1);
    EXPECT_EQ(editor::ItemOf(items, "99"), 0);
    EXPECT_EQ(editor::ItemAt(items, 2), "");
}

}  // namespace
