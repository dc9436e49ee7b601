// The session window on Qt's offscreen platform: created over a disabled owner, run on its own timer against
// the terminal simulator, WM_COMM_DONE to the owner, the owner enabled again; the F1 and ESC keys, also sent
// as the window system sends them while the owner runs modal; nothing beneath the session cancels it, and a
// quit request cancels it through its hang-up before the program ends.
#include "SessionFixture.h"
#include "core/AppState.h"
#include "link/CCommStatusDlg.h"
#include "platform/ui/App.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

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

// The owner of a session, as the operation dialogs are: it destroys the session on WM_COMM_DONE (when it
// holds it) and counts what reached it.
class Owner : public ui::Dialog {
  public:
    Owner() : ui::Dialog(OwnerTemplate()) {
        MapMessage(WM_COMM_DONE, [this](ui::WParam w, ui::LParam) {
            doneOperation = static_cast<int>(w);
            if (session != nullptr) {
                session->DestroyWindow();
                sessionDestroyedBeforeQuit = !quitDone;
            }
            return 0;
        });
    }
    void OnCancel() override {
        ++cancels;
        ui::Dialog::OnCancel();
    }
    int doneOperation = 0;
    int cancels = 0;
    CCommStatusDlg* session = nullptr;
    bool quitDone = false;
    bool sessionDestroyedBeforeQuit = false;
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

bool Has(const std::vector<std::string>& trace, const std::string& line) {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
}

// Over a modal owner, as the operation dialogs run: the owner chain takes no key and ignores its close box
// while the session runs; the session window stands above its owner and takes F1 (ATO0 goes out) and ESC
// (hang-up, cancelled) from the window system.
TEST_F(CommStatusDlgTest, OverAModalOwnerOnlyTheSessionWindowTakesTheOperatorsKeys) {
    struct Case {
        const char* name;
        ui::Key key;
        int result;
        const char* mustSee;
    };
    for (const Case& c : {Case{"F1 confirms", ui::Key::F1, kCommSuccess, "M ATO0"},
                          Case{"ESC cancels", ui::Key::Escape, kCommUserCancel, "M ATZ"}}) {
        std::filesystem::remove(tracePath_);
        StartSim({}, true);
        Owner modalOwner;
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            auto dlg = std::make_unique<CCommStatusDlg>();
            PrepareJob(*dlg, kCommForcedStart, true);
            ASSERT_EQ(dlg->Create(&d), 1);
            dlg->ShowWindow(true);
            EXPECT_EQ(dlg->Widget()->parentWidget(), d.Widget())
                << "the session window stands above its owner";
            EXPECT_TRUE(dlg->Widget()->isWindow());
            ASSERT_TRUE(ui::test::RunUntil([&] { return dlg->IsConnectConfirmEnabled(); }, 20000));
            for (ui::Window* below : {static_cast<ui::Window*>(&d), static_cast<ui::Window*>(&owner_)}) {
                ui::test::SendKeyToWindow(*below, ui::Key::Escape);
                ui::test::PressKey(*below, ui::Key::Escape);
                below->Widget()->close();
            }
            EXPECT_FALSE(d.IsEnded()) << c.name;
            EXPECT_EQ(modalOwner.cancels, 0) << c.name;
            EXPECT_EQ(dlg->CommState(), 5) << c.name << ": the session still waits for the confirmation";
            ui::test::SendKeyToWindow(*dlg, c.key);
            ASSERT_TRUE(ui::test::RunUntil([&] { return modalOwner.doneOperation != 0; }, 20000)) << c.name;
            EXPECT_EQ(dlg->CommJob.Result, c.result) << c.name;
            EXPECT_TRUE(Has(Trace("M"), c.mustSee)) << c.name;
            dlg->DestroyWindow();
            d.EndDialog(ui::IDOK);
        });
        EXPECT_EQ(modalOwner.DoModal(), ui::IDOK) << c.name;
        sim_.reset();
    }
}

// A quit request while the session runs (before the modem connected, and during the exchange; from the
// program or from the system's SIGTERM) cancels it through its own path: the hang-up goes to the modem, the
// owner gets WM_COMM_DONE with the cancel and destroys the session, and only then does the program's loop
// end.
TEST_F(CommStatusDlgTest, AQuitDuringTheSessionCancelsItThroughItsHangUpFirst) {
    struct Case {
        const char* name;
        bool connect;
        std::function<void()> quit;
        std::vector<std::string> hangUp;
    };
    const auto post = [] { ui::App::PostQuitMessage(0); };
    const auto sigterm = [] {
        ::kill(::getpid(), SIGTERM);
        ui::test::RunUntil([] { return ui::App::Instance()->QuitPending(); }, 5000);
    };
    for (const Case& c :
         {Case{"while dialing", false, post, {"M ATZ"}}, Case{"connected", true, post, {"M +++", "M ATZ"}},
          Case{"SIGTERM while connected", true, sigterm, {"M +++", "M ATZ"}}}) {
        std::filesystem::remove(tracePath_);
        StartSim({"--fault", "answer:SETK=SILENT"}, true);
        Owner owner;
        ASSERT_TRUE(owner.Create(nullptr));
        owner.ShowWindow(true);
        auto dlg = std::make_unique<CCommStatusDlg>();
        owner.session = dlg.get();
        bool pendingWhileRunning = false;
        QTimer::singleShot(0, [&] {
            PrepareJob(*dlg, kCommForcedStart, true);
            ASSERT_EQ(dlg->Create(&owner), 1);
            dlg->ShowWindow(true);
            ASSERT_TRUE(ui::test::RunUntil([&] { return dlg->IsConnectConfirmEnabled(); }, 20000));
            if (c.connect) {
                ui::test::SendKeyToWindow(*dlg, ui::Key::F1);
                ASSERT_TRUE(ui::test::RunUntil([&] { return Has(Trace("RS"), "R SETK"); }, 20000));
            }
            c.quit();
            pendingWhileRunning = ui::App::Instance()->QuitPending() && !dlg->IsFinished();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(30000);
        EXPECT_EQ(ui::test::TestApp().Run(), 0) << c.name << ": the loop ended by the quit, not the watchdog";
        owner.quitDone = true;
        EXPECT_TRUE(pendingWhileRunning) << c.name;
        EXPECT_TRUE(owner.sessionDestroyedBeforeQuit) << c.name;
        EXPECT_EQ(owner.doneOperation, kCommForcedStart) << c.name;
        EXPECT_EQ(dlg->CommJob.Result, kCommUserCancel) << c.name;
        std::vector<std::string> modem = Trace("M");
        ASSERT_GE(modem.size(), c.hangUp.size()) << c.name;
        modem.erase(modem.begin(), modem.end() - static_cast<std::ptrdiff_t>(c.hangUp.size()));
        EXPECT_EQ(modem, c.hangUp) << c.name;
        EXPECT_FALSE(ui::App::Instance()->QuitPending());
        dlg.reset();
        owner.DestroyWindow();
        sim_.reset();
    }
}

}  // namespace
