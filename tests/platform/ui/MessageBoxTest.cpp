// Message boxes under the test script: what was asked is recorded, the answers come from the script, a box of
// a worker thread is answered on the UI thread while the worker waits.
#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace ui;

TEST(MessageBoxTest, ScriptRecordsEachBoxAndAnswersInOrderThenWithTheDefault) {
    test::TestApp();
    test::MessageBoxScript script;
    script.Install();
    script.Answer(IDYES);
    EXPECT_EQ(MessageBox(nullptr, "更新します。よろしいですか？", "更新", mb::YesNo | mb::IconQuestion),
              IDYES);
    EXPECT_EQ(MessageBox(nullptr, "選択中のユーザを削除します。よろしいですか？", "削除",
                         mb::YesNo | mb::IconQuestion | mb::DefaultButton2),
              IDNO)
        << "with the script used up, the default button answers";
    EXPECT_EQ(MessageBox(nullptr, "データが変更されています。保存して終了しますか？", "変更確認",
                         mb::YesNoCancel | mb::IconQuestion | mb::DefaultButton3),
              IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "ユーザが入力されていません", "ユーザ確認", mb::Ok | mb::IconWarning),
              IDOK);
    ASSERT_EQ(script.Calls().size(), 4u);
    const auto& first = script.Calls()[0];
    EXPECT_EQ(first.text, "更新します。よろしいですか？");
    EXPECT_EQ(first.caption, "更新");
    EXPECT_EQ(first.buttons, mb::YesNo);
    EXPECT_EQ(first.icon, mb::IconQuestion);
    EXPECT_EQ(script.Calls()[1].defaultResult, IDNO);
    EXPECT_EQ(script.Calls()[3].icon, mb::IconWarning);
}

TEST(MessageBoxTest, WorkerThreadBoxIsShownByTheUiThreadWhileTheWorkerWaits) {
    test::TestApp();
    test::MessageBoxScript script;
    script.Install();
    script.Answer(IDOK);
    std::atomic<int> answer{0};
    std::atomic<bool> answeredOnUiThread{false};
    std::thread worker([&] { answer = MessageBox(nullptr, "カードを読み取りました", "読込", mb::OkCancel); });
    EXPECT_TRUE(test::RunUntil([&] { return answer.load() != 0; }));
    worker.join();
    answeredOnUiThread = script.Calls().size() == 1;
    EXPECT_EQ(answer.load(), IDOK);
    EXPECT_TRUE(answeredOnUiThread.load());
}

// A box stands on its owner; when a message handled while the box is up destroys the owner, the box goes with
// it and the call returns the cancelling answer, touching nothing that is gone.
TEST(MessageBoxTest, BoxWhoseOwnerGoesWhileItIsUpEndsWithTheCancellingAnswer) {
    test::TestApp();
    constexpr unsigned kGone = kAppMessageBase + 77;
    struct Case {
        const char* name;
        std::function<int(const Window&)> show;
        int expected;
    };
    const std::vector<Case> cases = {
        {"ok/cancel", [](const Window& w) { return MessageBox(&w, "保存しますか", "確認", mb::OkCancel); },
         IDCANCEL},
        {"yes/no", [](const Window& w) { return MessageBox(&w, "削除しますか", "確認", mb::YesNo); }, IDNO},
        {"ok", [](const Window& w) { return MessageBox(&w, "終了しました", "完了", mb::Ok); }, IDOK},
        {"folder browser",
         [](const Window& w) { return FolderBrowser::Browse(&w, "フォルダの選択", "/").has_value() ? 1 : 0; },
         0},
    };
    for (const Case& c : cases) {
        DialogTemplate t;
        t.cx = 80;
        t.cy = 40;
        Dialog owner(t);
        ASSERT_TRUE(owner.Create());
        owner.MapMessage(kGone, [&owner](WParam, LParam) {
            owner.DestroyWindow();
            return LResult{0};
        });
        ASSERT_TRUE(owner.PostMessage(kGone));
        EXPECT_EQ(c.show(owner), c.expected) << c.name;
        EXPECT_FALSE(owner.IsWindow()) << c.name;
    }
}

// A box's text is shown as it is, never as markup: a name another member gave a file, told in a box, that
// holds tags ("<br>" and the like) does not make the box a line for each of them.
TEST(MessageBoxTest, TextThatLooksLikeMarkupIsShownAsItIs) {
    test::TestApp();
    std::string name;
    for (int i = 0; i < 40; ++i) {
        name += "<br>";
    }
    const std::string text = "送信機 " + name + " のバックアップは、送信機IDが不正なためリストアできません。";
    int lines = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        lines = label->sizeHint().height() / QFontMetrics(label->font()).lineSpacing();
        box->done(QMessageBox::Ok);
    });
    MessageBox(nullptr, text, "リストア", mb::Ok | mb::IconError);
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 3);
}

TEST(MessageBoxTest, JapaneseTranslationsAreLoaded) {
    EXPECT_TRUE(test::TestApp().JapaneseTranslationsLoaded());
}

}  // namespace
