// Posted messages that carry an owned payload, to a window and to a worker: taken by the handler, freed when
// nobody can take it (the target went, the queue was dropped, another type). A UI thread that joins a worker
// keeps delivering the worker's message box, so the shut-down cannot deadlock.
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ScreenTest.h"
#include "platform/ui/WorkerThread.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>

namespace {

using namespace ui;

constexpr unsigned kCardRead = kAppMessageBase + 320;
constexpr unsigned kPrint = kAppMessageBase + 321;

std::atomic<int> alive{0};

// A payload that counts its copies alive, so a leak or a double free shows.
struct CardRead {
    explicit CardRead(std::string id) : id(std::move(id)) { ++alive; }
    ~CardRead() { --alive; }
    CardRead(const CardRead&) = delete;
    CardRead& operator=(const CardRead&) = delete;
    std::string id;
};
struct Other {};

DialogTemplate Plain() {
    DialogTemplate t;
    t.cx = 50;
    t.cy = 30;
    return t;
}

class OwnedMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestApp();
        alive = 0;
    }
    void TearDown() override { EXPECT_EQ(alive, 0) << "payloads left"; }
};

TEST_F(OwnedMessageTest, WindowTakesItsPayloadOrItIsFreed) {
    std::vector<std::string> taken;
    {
        Dialog dlg(Plain());
        ASSERT_TRUE(dlg.Create());
        dlg.MapPayloadMessage<CardRead>(kCardRead, [&](WParam w, std::unique_ptr<CardRead> card) {
            taken.push_back(std::to_string(w) + ":" + card->id);
        });
        const WindowHandle handle = dlg.Handle();
        EXPECT_TRUE(PostMessage(handle, kCardRead, 1, std::make_unique<CardRead>("0001")));
        EXPECT_TRUE(PostMessage(handle, kCardRead, 2, std::make_unique<Other>()));        // wrong type
        EXPECT_TRUE(PostMessage(handle, kPrint, 3, std::make_unique<CardRead>("0003")));  // nobody mapped it
        test::RunFor(20);
        EXPECT_EQ(taken, std::vector<std::string>{"1:0001"});
        EXPECT_EQ(alive, 0);
        // Still queued when the window goes.
        EXPECT_TRUE(dlg.PostMessage(kCardRead, 4, std::make_unique<CardRead>("0004")));
        EXPECT_EQ(alive, 1);
        dlg.DestroyWindow();
        test::RunFor(20);
        EXPECT_EQ(alive, 0);
        EXPECT_FALSE(PostMessage(handle, kCardRead, 5, std::make_unique<CardRead>("0005")));
        EXPECT_EQ(alive, 0);
    }
    test::RunFor(20);
    EXPECT_EQ(taken.size(), 1u);
}

class Printer : public WorkerThread {
  public:
    Printer() {
        MapThreadPayload<CardRead>(kPrint, [this](WParam, std::unique_ptr<CardRead> job) {
            printed += job->id + ";";
            if (job->id == "ask")
                answer = MessageBox(nullptr, "用紙を確認してください。", "印刷", mb::OkCancel);
        });
    }
    ~Printer() override { StopThread(); }
    std::string printed;
    std::atomic<int> answer{0};
};

TEST_F(OwnedMessageTest, WorkerTakesItsPayloadOrItIsFreed) {
    Printer printer;
    EXPECT_FALSE(printer.PostThreadMessage(kPrint, 0, std::make_unique<CardRead>("early")));  // not started
    EXPECT_EQ(alive, 0);
    ASSERT_TRUE(printer.CreateThread());
    EXPECT_TRUE(printer.PostThreadMessage(kPrint, 0, std::make_unique<CardRead>("a")));
    EXPECT_TRUE(printer.PostQuitMessage());
    // Behind the quit message: queued while the thread still runs, and dropped with the queue when it ends;
    // refused once it has ended. Either way it is never handled, and a refused payload is freed at once.
    if (!printer.PostThreadMessage(kPrint, 0, std::make_unique<CardRead>("b"))) {
        EXPECT_EQ(alive, 0);
    }
    printer.Join();
    EXPECT_EQ(printer.printed, "a;");
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(printer.PostThreadMessage(kPrint, 0, std::make_unique<CardRead>("late")));
}

TEST_F(OwnedMessageTest, JoiningAWorkerKeepsDeliveringItsMessageBox) {
    test::MessageBoxScript script;
    script.Install();
    script.Answer(IDOK);
    Printer printer;
    ASSERT_TRUE(printer.CreateThread());
    ASSERT_TRUE(printer.PostThreadMessage(kPrint, 0, std::make_unique<CardRead>("ask")));
    printer.StopThread();  // the UI thread waits here while the worker waits for its box
    EXPECT_EQ(printer.answer, IDOK);
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, "用紙を確認してください。");
    script.Uninstall();
}

}  // namespace
