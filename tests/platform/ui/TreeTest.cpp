// The tree's selection change: asked first (a veto keeps the selection), told afterwards; by the operator's
// keys and by SelectItem alike.
#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenTest.h"
#include "platform/ui/Tree.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

// Each test starts from a shown dialog whose tree holds a root with two expanded children. The
// handlers append to log_.
class TreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestApp();
        DialogTemplate t;
        t.cx = 150;
        t.cy = 200;
        t.controls = {{1086, ControlKind::Tree, "", 5, 5, 140, 190, style::TreeLines}};
        dlg_ = std::make_unique<Dialog>(t);
        ASSERT_TRUE(dlg_->Create());
        dlg_->ShowWindow(true);
        // GetDlgItem returns the control by its ID; the cast fails unless control 1086 is a Tree.
        tree_ = dynamic_cast<Tree*>(dlg_->GetDlgItem(1086));
        ASSERT_NE(tree_, nullptr);
        root_ = tree_->InsertItem("送信機");
        basic_ = tree_->InsertItem("基本データ設定", root_);
        line_ = tree_->InsertItem("特定データ(回線)設定", root_);
        tree_->Expand(root_);
        // Asked before the selection moves; returning true vetoes. It vetoes only moves away from
        // basic_, and only while veto_ is set.
        tree_->SetChangingHandler([this](TreeItem from, TreeItem to) {
            log_.push_back("changing " + tree_->GetItemText(from) + ">" + tree_->GetItemText(to));
            return from == basic_ && veto_;
        });
        tree_->SetChangedHandler([this](TreeItem from, TreeItem to) {
            log_.push_back("changed " + tree_->GetItemText(from) + ">" + tree_->GetItemText(to));
        });
    }
    std::unique_ptr<Dialog> dlg_;
    Tree* tree_ = nullptr;
    TreeItem root_ = 0, basic_ = 0, line_ = 0;
    // Vetoing by default makes the first test refuse the move away from basic_.
    bool veto_ = true;
    std::vector<std::string> log_;
};

TEST_F(TreeTest, VetoedChangeKeepsTheSelectionAndTellsNothingMore) {
    // The selection starts elsewhere, so this move is not vetoed.
    ASSERT_TRUE(tree_->SelectItem(basic_));
    log_.clear();
    // A vetoed SelectItem returns false and leaves basic_ selected.
    EXPECT_FALSE(tree_->SelectItem(line_));
    EXPECT_EQ(tree_->GetSelectedItem(), basic_);
    tree_->SetFocus();
    // Down from basic_ asks for line_ too and is vetoed the same way. The log holds two askings
    // and no "changed".
    test::PressKey(*dlg_, Key::Down);  // the operator tries the same
    EXPECT_EQ(tree_->GetSelectedItem(), basic_);
    EXPECT_EQ(log_, (std::vector<std::string>{"changing 基本データ設定>特定データ(回線)設定",
                                              "changing 基本データ設定>特定データ(回線)設定"}));
}

TEST_F(TreeTest, AllowedChangeIsAskedThenToldAndReselectingIsSilent) {
    ASSERT_TRUE(tree_->SelectItem(basic_));
    veto_ = false;
    log_.clear();
    tree_->SetFocus();
    test::PressKey(*dlg_, Key::Down);
    EXPECT_EQ(tree_->GetSelectedItem(), line_);
    // Selecting the item already selected succeeds and logs nothing.
    EXPECT_TRUE(tree_->SelectItem(line_));
    EXPECT_EQ(log_, (std::vector<std::string>{"changing 基本データ設定>特定データ(回線)設定",
                                              "changed 基本データ設定>特定データ(回線)設定"}));
    // Removing nodes (the editor rebuilds parts of its tree) notifies nothing; the handles of others stay.
    log_.clear();
    // line_ is the selected item, yet deleting it calls neither handler.
    EXPECT_TRUE(tree_->DeleteItem(line_));
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(tree_->GetItemText(basic_), "基本データ設定");
    // A deleted handle reads as empty text; basic_ remains the root's only child.
    EXPECT_EQ(tree_->GetItemText(line_), "");
    EXPECT_EQ(tree_->GetChildItem(root_), basic_);
    EXPECT_EQ(tree_->GetNextSiblingItem(basic_), 0u);
}

}  // namespace
