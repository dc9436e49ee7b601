// The session window on Qt's offscreen platform: created over a disabled owner, run on its own timer against
// the terminal simulator, WM_COMM_DONE to the owner, the owner enabled again; the F1 and ESC keys.
#include "SessionFixture.h"
#include "core/AppState.h"
#include "link/CCommStatusDlg.h"
#include "platform/ui/ScreenTest.h"

// The one definition for every session-window and operation-dialog test of this program.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

ui::DialogTemplate OwnerTemplate() {
    ui::DialogTemplate t;
    t.caption = "owner";
    t.cx = 100;
    t.cy = 50;
    return t;
}

class Owner : public ui::Dialog {
  public:
    Owner() : ui::Dialog(OwnerTemplate()) {
        MapMessage(WM_COMM_DONE, [this](ui::WParam w, ui::LParam) {
            doneOperation = static_cast<int>(w);
            return 0;
        });
    }
    int doneOperation = 0;
};

class CommStatusDlgTest : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ui::test::TestApp();
        ASSERT_TRUE(owner_.Create(nullptr));
        owner_.ShowWindow(true);
    }
    std::unique_ptr<CCommStatusDlg> Start(int operation, bool modem) {
        auto dlg = std::make_unique<CCommStatusDlg>();
        PrepareJob(*dlg, operation, modem);
        EXPECT_EQ(dlg->Create(&owner_), 1);
        dlg->ShowWindow(true);
        return dlg;
    }
    Owner owner_;
};

TEST_F(CommStatusDlgTest, RunsOverItsDisabledOwnerAndReportsTheEnd) {
    StartSim({}, false);
    auto dlg = Start(kCommTimeSet, false);
    EXPECT_FALSE(owner_.IsWindowEnabled());
    EXPECT_EQ(dlg->GetWindowText(), "通信状況");
    EXPECT_EQ(ui::test::ReadControl(*dlg, kCtlDisplayId).text, "AB-123456");
    EXPECT_EQ(ui::test::ReadControl(*dlg, kCtlCommForm).text, "ローカル（シリアル）");
    EXPECT_EQ(ui::test::ReadControl(*dlg, kCtlOperation).text, "時刻設定");
    EXPECT_FALSE(ui::test::ReadControl(*dlg, kCtlConnectConfirm).enabled);
    ASSERT_TRUE(ui::test::RunUntil([&] { return owner_.doneOperation != 0; }, 20000));
    EXPECT_EQ(owner_.doneOperation, kCommTimeSet);
    EXPECT_EQ(dlg->CommJob.Result, kCommSuccess);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"R STTM", "S ANSE"}));
    dlg->DestroyWindow();
    EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(CommStatusDlgTest, F1WaitsForTheDialAnswerAndEscCancels) {
    StartSim({}, true);
    auto dlg = Start(kCommForcedStart, true);
    ui::test::PressKey(*dlg, ui::Key::F1);  // swallowed: the dial has not been answered yet
    EXPECT_EQ(dlg->CommState(), 0);
    ASSERT_TRUE(ui::test::RunUntil([&] { return dlg->IsConnectConfirmEnabled(); }, 20000));
    EXPECT_TRUE(ui::test::ReadControl(*dlg, kCtlConnectConfirm).enabled);
    ui::test::PressKey(*dlg, ui::Key::Escape);
    EXPECT_FALSE(ui::test::ReadControl(*dlg, ui::IDCANCEL).enabled);
    ASSERT_TRUE(ui::test::RunUntil([&] { return owner_.doneOperation != 0; }, 20000));
    EXPECT_EQ(dlg->CommJob.Result, kCommUserCancel);
    EXPECT_EQ(Trace("M").back(), "M ATZ");
}

TEST_F(CommStatusDlgTest, F1ConfirmsTheConnection) {
    StartSim({}, true);
    auto dlg = Start(kCommForcedStart, true);
    ASSERT_TRUE(ui::test::RunUntil([&] { return dlg->IsConnectConfirmEnabled(); }, 20000));
    ui::test::PressKey(*dlg, ui::Key::F1);
    EXPECT_EQ(dlg->CommState(), 6);
    EXPECT_EQ(ui::test::ReadControl(*dlg, kCtlProgress2).text, "CONNECT中・・・");
    EXPECT_FALSE(ui::test::ReadControl(*dlg, kCtlConnectConfirm).enabled);
    ASSERT_TRUE(ui::test::RunUntil([&] { return owner_.doneOperation != 0; }, 20000));
    EXPECT_EQ(dlg->CommJob.Result, kCommSuccess);
}

}  // namespace
