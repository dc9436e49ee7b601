// The card search condition dialog over a program folder with several real terminal databases (one missing,
// one damaged, one listed under an ID that could name another file): each card kind and condition, the
// list 200 rows at a time, a stop between terminals, the card handed back, the refusals, and cards read
// from the simulated USB reader.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QScrollBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cards/CCardReaderTh.h"
#include "cards/CCardSearchCondDlg.h"
#include "cards/CSearchProgressDlg.h"
#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "install/SystemDbInstaller.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "readerlib/CardSimPeer.h"
#include "readerlib/ReaderFixture.h"
#include "support/CardTerminals.h"
#include "support/TempProgramFolder.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using D = CCardSearchCondDlg;
using namespace card_terminals;

constexpr const char* kLongName = "あいうえおかきくけこさしすせそた";  // 16 double-byte characters

class CardSearchCondDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::test::TestApp();
        install::SystemDbInstaller::Install(folder_.Root());
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
        std::filesystem::create_directories(folder_.Path("MDB"));
        CurrentTerminal = TERMINFO_REC{};
        Settings = AppSettings{};
        for (const char* id : {"AA000001", "AA000002", "AA000005"})
            Terminal(id);
        Register("AA000003");  // listed, its database gone
        Register("AA000004");  // its file is not a database
        std::ofstream(folder_.Path("MDB/TAA000004.mdb")) << "not a database at all";
        Register("../T/AA1");  // would name a file outside the database folder

        Use("AA000001");
        Customer("AA000001", "11111111", "山田_一郎", "010203040506070830");
        Customer("AA000001", "22222222", "佐藤", kNoId);                      // no ID
        Customer("AA000001", "33333333", "オ'ニール", std::string(18, 'F'));  // no ID
        Customer("AA000001", "44444444", kLongName, "0A0B0C0D0E0F101130");
        Use("AA000002");
        Jyunkai("AA000002", "55555555", 0, {}, "管理者");
        Jyunkai("AA000002", "66666661", 1, {}, "巡回A");
        Jyunkai("AA000002", "66666662", 1, {}, "巡回B");
        Maintenance("AA000002", "77777777", "保守員");
        Use("AA000005");
        Customer("AA000005", "11111111", "山田太郎", "AAAAAAAAAAAAAAAA30");
        CDbAccess::DisconnectTermDb();
        script_.Install();
    }
    void TearDown() override {
        CSearchProgressDlg::StepHook = nullptr;
        CardReaderThread = nullptr;
        for (DbConnection* slot : {&SystemConn, &TermConn, &CardSearchConn})
            slot->Reset();
    }
    // `count` customer cards on a new terminal, serials from `first` on (hexadecimal).
    void ManyCustomers(const std::string& id, unsigned first, unsigned count) {
        Terminal(id);
        Use(id);
        TermConn->BeginTrans();
        for (unsigned n = 0; n < count; ++n)
            Customer(id, text::StrPrintf("%08X", first + n), "");
        TermConn->CommitTrans();
        CDbAccess::DisconnectTermDb();
    }

    // Runs the dialog of `cardKind` and hands it to `drive`, which ends it; the dialog's result.
    int Run(int cardKind, const std::function<void(D&)>& drive) {
        D dlg(cardKind, &keyKind_, &serial_, &id_, &holder_);
        ui::test::ModalHook::Push([&](ui::Dialog& d) {
            drive(dynamic_cast<D&>(d));
            if (!d.IsEnded())
                d.EndDialog(ui::IDCANCEL);
        });
        const int result = dlg.DoModal();
        last_ = dlg.LastCardQuery();
        return result;
    }
    static ui::CSpreadSheet& List(D& dlg) {
        return dynamic_cast<ui::CSpreadSheet&>(*dlg.GetDlgItem(D::IDC_LIST));
    }
    // Searches with the given key kind, key and holder as the operator enters them.
    static void Search(D& dlg, int keyKind, const std::string& key, const std::string& holder) {
        ASSERT_TRUE(ui::test::ChooseComboItem(dlg, D::IDC_KEY_KIND, keyKind));
        dlg.GetDlgItem(D::IDC_KEY)->SetFocus();
        ui::test::TypeText(dlg, key);
        dlg.GetDlgItem(D::IDC_HOLDER)->SetWindowText(holder);
        ui::test::Click(dlg, D::IDC_SEARCH);
    }
    // The listed rows: serial/ID/kind/holder/terminal, each followed by ";".
    static std::string Rows(D& dlg) {
        ui::CSpreadSheet& list = List(dlg);
        std::string s;
        for (int row = 1; row <= list.GetRowCount(); ++row) {
            for (int col = 1; col <= 5; ++col)
                s += list.GetCellText(col, row) + (col < 5 ? "/" : ";");
        }
        return s;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& call : script_.Calls())
            texts.push_back(call.caption + ":" + call.text);
        return texts;
    }

    TempProgramFolder folder_;
    ui::test::MessageBoxScript script_;
    int keyKind_ = 0;
    std::string serial_, id_, holder_;
    std::optional<cards::CardCondition> last_;
};

TEST_F(CardSearchCondDlgTest, EachKindAndConditionListsItsCards) {
    const std::string yamada = "11111111/010203040506070830/顧客/山田_一郎/AA000001;";
    const std::string taro = "11111111/AAAAAAAAAAAAAAAA30/顧客/山田太郎/AA000005;";
    const std::string sato = "22222222//顧客/佐藤/AA000001;";
    const std::string oneil = "33333333//顧客/オ'ニール/AA000001;";
    const std::string longName = std::string("44444444/0A0B0C0D0E0F101130/顧客/") + kLongName + "/AA000001;";
    struct Case {
        int cardKind;
        int keyKind;
        std::string key;
        std::string holder;
        std::string rows;
    };
    const Case cases[] = {
        // Every card of the kind; cards without an ID list with an empty ID column.
        {0, 0, "", "", yamada + taro + sato + oneil + longName},
        // The key equals the whole serial or ID, never a prefix.
        {0, 0, "11111111", "", yamada + taro},
        {0, 0, "1111", "", ""},
        {0, 1, "010203040506070830", "", yamada},
        // Searched by ID: cards without one are left out, those after them still listed; sorted by ID.
        {0, 1, "", "", yamada + longName + taro},
        // The holder text anywhere in the name; "_" and a quote stand for themselves.
        {0, 0, "", "山田", yamada + taro},
        {0, 0, "", "_", yamada},
        {0, 0, "", "'", oneil},
        {0, 0, "11111111", "太郎", taro},
        {1, 0, "", "", "55555555//マスタ/管理者/AA000002;"},
        {2, 0, "", "巡回", "66666661//巡回/巡回A/AA000002;66666662//巡回/巡回B/AA000002;"},
        {3, 0, "77777777", "", "77777777//保守/保守員/AA000002;"},
        {3, 0, "", "巡回", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cardKind) + ": " + c.key + "/" + c.holder);
        const std::size_t before = script_.Calls().size();
        Run(c.cardKind, [&](D& dlg) {
            Search(dlg, c.keyKind, c.key, c.holder);
            EXPECT_EQ(Rows(dlg), c.rows);
            EXPECT_TRUE(dlg.SearchFinished());
            EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_TAKE).enabled, dlg.FoundRows() > 0);
        });
        // The terminals that could not be searched are named, never taken for terminals without cards.
        ASSERT_EQ(script_.Calls().size(), before + 1);
        EXPECT_EQ(Boxes().back(),
                  "エラー:検索中にエラーが発生しました。\n検索できなかった送信機：3件\n../T/"
                  "AA1\nAA000003\nAA000004");
        ASSERT_TRUE(last_.has_value());
        EXPECT_EQ(last_->cardKind, c.cardKind);
        EXPECT_EQ(last_->keyKind, c.keyKind);
        EXPECT_EQ(last_->key, c.key);
        EXPECT_EQ(last_->holder, c.holder);
    }
}

TEST_F(CardSearchCondDlgTest, OpeningShowsTheKindAndTheCallersKeyKind) {
    keyKind_ = 1;
    Run(2, [&](D& dlg) {
        EXPECT_EQ(dlg.GetWindowText(), "32:カード検索");
        const auto kind = ui::test::ReadControl(dlg, D::IDC_CARD_KIND);
        EXPECT_EQ(kind.selected, 2);
        EXPECT_FALSE(kind.enabled);
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY_KIND).selected, 1);
        EXPECT_FALSE(ui::test::ReadControl(dlg, D::IDC_TAKE).enabled);
        EXPECT_EQ(List(dlg).GetRowCount(), 0);
        // Eighteen characters fit the ID; only hexadecimal digits, as capitals.
        dlg.GetDlgItem(D::IDC_KEY)->SetFocus();
        ui::test::TypeText(dlg, "0a0b-0c0d0e0f1011303132");
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, "0A0B0C0D0E0F101130");
    });
    CurrentTerminal.TERM_ID = "AA000001";
    Settings.PcMode = 2;
    Run(0, [&](D& dlg) { EXPECT_EQ(dlg.GetWindowText(), "32:カード検索 (小型送信機モード)"); });
}

TEST_F(CardSearchCondDlgTest, TakingACardHandsItBack) {
    // Before any search F1 takes nothing, although it works while "F1:OK" is disabled.
    EXPECT_EQ(Run(0,
                  [&](D& dlg) {
                      ui::test::PressKey(dlg, ui::Key::F1);
                      EXPECT_FALSE(dlg.IsEnded());
                      // Enter on a field never closes the dialog.
                      dlg.GetDlgItem(D::IDC_HOLDER)->SetFocus();
                      ui::test::PressKey(dlg, ui::Key::Enter);
                      EXPECT_FALSE(dlg.IsEnded());
                  }),
              ui::IDCANCEL);
    EXPECT_FALSE(last_.has_value());

    // A customer card: its own serial, ID and holder, the holder cut to the caller's 19 bytes without
    // splitting a character.
    EXPECT_EQ(Run(0,
                  [&](D& dlg) {
                      Search(dlg, 0, "", "");
                      ASSERT_EQ(List(dlg).GetCellText(1, 5), "44444444");
                      ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_LIST, 1, 5));
                      ui::test::PressKey(dlg, ui::Key::F1);
                  }),
              ui::IDOK);
    EXPECT_EQ(keyKind_, 0);
    EXPECT_EQ(serial_, "44444444");
    EXPECT_EQ(id_, "0A0B0C0D0E0F101130");
    EXPECT_EQ(holder_, "あいうえおかきくけ");

    // A double click takes the row too; the key kind goes back as chosen.
    EXPECT_EQ(Run(0,
                  [&](D& dlg) {
                      Search(dlg, 1, "", "山田");
                      ASSERT_TRUE(ui::test::DoubleClickGridCell(dlg, D::IDC_LIST, 2, 2));
                  }),
              ui::IDOK);
    EXPECT_EQ(keyKind_, 1);
    EXPECT_EQ(id_, "AAAAAAAAAAAAAAAA30");
    EXPECT_EQ(holder_, "山田太郎");

    // Patrol cards are searched again by their conditions: both key fields and the holder get the texts
    // the list was found by, whatever was typed afterwards.
    keyKind_ = 0;
    EXPECT_EQ(Run(2,
                  [&](D& dlg) {
                      Search(dlg, 0, "66666662", "巡回");
                      dlg.GetDlgItem(D::IDC_HOLDER)->SetWindowText("別の人");
                      ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_LIST, 1, 1));
                      dlg.GetDlgItem(D::IDC_TAKE)->SetFocus();
                      ui::test::PressKey(dlg, ui::Key::Enter);
                  }),
              ui::IDOK);
    EXPECT_EQ(serial_, "66666662");
    EXPECT_EQ(id_, "66666662");
    EXPECT_EQ(holder_, "巡回");
    ASSERT_TRUE(last_.has_value());
    EXPECT_EQ(last_->key, "66666662");

    // After "検索クリア" nothing is listed and nothing can be taken.
    EXPECT_EQ(Run(0,
                  [&](D& dlg) {
                      Search(dlg, 0, "11111111", "");
                      ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_LIST, 1, 1));
                      ui::test::Click(dlg, D::IDC_CLEAR);
                      EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, "");
                      EXPECT_EQ(List(dlg).GetRowCount(), 0);
                      EXPECT_FALSE(ui::test::ReadControl(dlg, D::IDC_TAKE).enabled);
                      ui::test::PressKey(dlg, ui::Key::F1);
                      EXPECT_FALSE(dlg.IsEnded());
                  }),
              ui::IDCANCEL);
}

TEST_F(CardSearchCondDlgTest, KeyTooLongForItsKindIsRefused) {
    Run(0, [&](D& dlg) {
        dlg.GetDlgItem(D::IDC_KEY)->SetWindowText("123456789");
        dlg.GetDlgItem(D::IDC_SEARCH)->SetFocus();
        ui::test::PressKey(dlg, ui::Key::Enter);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "検索:入力シリアル番号不正");
        EXPECT_EQ(script_.Calls()[0].icon, ui::mb::IconError);
        EXPECT_EQ(List(dlg).GetRowCount(), 0);
        EXPECT_FALSE(dlg.LastCardQuery().has_value());
        // Choosing a key kind (the same one too) empties the fields and the list.
        Search(dlg, 0, "11111111", "");
        ASSERT_EQ(dlg.FoundRows(), 2);
        ASSERT_TRUE(ui::test::ChooseComboItem(dlg, D::IDC_KEY_KIND, 0));
        EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, "");
        EXPECT_EQ(List(dlg).GetRowCount(), 0);
    });
}

TEST_F(CardSearchCondDlgTest, ListFillsTwoHundredRowsAtATime) {
    ManyCustomers("AA000006", 0xA0000000, 250);
    ManyCustomers("AA000007", 0xB0000000, 60);
    Run(0, [&](D& dlg) {
        Search(dlg, 0, "", "");
        // AA000001's four cards, AA000005's one, then the page fills in the middle of AA000006.
        EXPECT_EQ(dlg.FoundRows(), 200);
        EXPECT_FALSE(dlg.SearchFinished());
        EXPECT_EQ(List(dlg).GetRowCount(), 200);
        EXPECT_EQ(List(dlg).GetCellText(1, 200), "A00000C2");

        auto* view = qobject_cast<QAbstractItemView*>(List(dlg).Widget());
        ASSERT_NE(view, nullptr);
        view->verticalScrollBar()->setValue(100);  // not yet near the end
        EXPECT_EQ(dlg.FoundRows(), 200);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg.SearchFinished(); }));
        EXPECT_EQ(dlg.FoundRows(), 315);
        EXPECT_EQ(List(dlg).GetRowCount(), 315);
        // The next page resumed with the card after the last one listed: none twice, none missing.
        std::set<std::string> serials;
        for (int row = 1; row <= 315; ++row)
            serials.insert(List(dlg).GetCellText(1, row) + List(dlg).GetCellText(5, row));
        EXPECT_EQ(serials.size(), 315u);
        EXPECT_EQ(List(dlg).GetCellText(1, 315), "B000003B");
        ASSERT_TRUE(ui::test::ClickGridCell(dlg, D::IDC_LIST, 1, 315));
        ui::test::PressKey(dlg, ui::Key::F1);
    });
    EXPECT_EQ(serial_, "B000003B");
    // Each page reports the terminals it could not search: the first page met all three.
    EXPECT_EQ(script_.Calls().size(), 1u);
}

TEST_F(CardSearchCondDlgTest, SearchStopsBetweenTerminals) {
    std::vector<std::size_t> steps;
    D* searching = nullptr;
    CSearchProgressDlg::StepHook = [&](CSearchProgressDlg& progress, std::size_t done) {
        steps.push_back(done);
        EXPECT_TRUE(progress.IsWindowVisible());
        // Nothing else can be started on the searching dialog meanwhile.
        EXPECT_FALSE(searching != nullptr && searching->IsWindowEnabled());
        if (done == 2)
            ui::test::Click(progress, ui::IDCANCEL);
    };
    Run(0, [&](D& dlg) {
        searching = &dlg;
        Search(dlg, 0, "", "");
        EXPECT_TRUE(dlg.IsWindowEnabled());
        // "../T/AA1" and AA000001 were searched, nothing after them.
        EXPECT_EQ(steps, (std::vector<std::size_t>{0, 1, 2}));
        EXPECT_EQ(dlg.FoundRows(), 4);
        EXPECT_FALSE(dlg.SearchFinished());
        auto* view = qobject_cast<QAbstractItemView*>(List(dlg).Widget());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        ui::test::RunFor(30);
        EXPECT_EQ(steps.size(), 3u) << "a stopped search fetches no more when scrolled";
    });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "エラー:検索中にエラーが発生しました。\n検索できなかった送信機：1件\n../T/AA1");
}

TEST_F(CardSearchCondDlgTest, CardsReadGoIntoAnEmptyKeyField) {
    struct Case {
        int keyKind;
        const char* holder;
        int kind;
        const char* serial;
        const char* felica;
        const char* typeA;
        const char* key;
    };
    const Case cases[] = {
        {0, "", CardReadRecord::kFeliCa, "11223344", "010203040506070830", "", "11223344"},
        {1, "", CardReadRecord::kFeliCa, "11223344", "010203040506070830", "", "010203040506070830"},
        {1, "", CardReadRecord::kTypeA, "", "", "04A1B2C3D4E5F60020", "04A1B2C3D4E5F60020"},
        {0, "", CardReadRecord::kTypeA, "", "", "04A1B2C3D4E5F60020", ""},
        // A FeliCa card whose serial could not be read gives no key to search (not eight blanks).
        {0, "", CardReadRecord::kFeliCa, "", "010203040506070830", "", ""},
        {1, "", CardReadRecord::kFeliCa, "11223344", "", "", ""},
        // A holder text typed: the card changes nothing.
        {0, "山田", CardReadRecord::kFeliCa, "11223344", "010203040506070830", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + c.felica + c.typeA);
        Run(0, [&](D& dlg) {
            ASSERT_TRUE(ui::test::ChooseComboItem(dlg, D::IDC_KEY_KIND, c.keyKind));
            dlg.GetDlgItem(D::IDC_HOLDER)->SetWindowText(c.holder);
            auto read = std::make_unique<CardReadRecord>();
            read->kind = c.kind;
            read->serialNo = c.serial;
            read->feliCaId = c.felica;
            read->typeAId = c.typeA;
            ASSERT_TRUE(ui::PostMessage(dlg.Handle(), WM_CARD_READ, 0, std::move(read)));
            ui::test::RunFor(30);
            EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, c.key);
            EXPECT_EQ(List(dlg).GetRowCount(), 0) << "a card read starts no search";
        });
    }
}

TEST_F(CardSearchCondDlgTest, CardHeldToTheReaderGivesTheKeyWhileTheDialogIsOpen) {
    UsbFolders usb;
    CardSimPeer sim(1, 1.0, usb.Socket("reader1"), kTestReaderSerial);
    ASSERT_TRUE(sim.Ready());
    Settings.SysCode = 0x0003;
    Settings.SvcCode1 = 0x100B;
    CCardReaderTh reader;
    ASSERT_TRUE(reader.CreateThread());
    CardReaderThread = &reader;
    ASSERT_EQ(sim.Command("felica 0102030405060708 0120220427674EFF 0003").rfind("OK", 0), 0u);
    ASSERT_EQ(sim.Command("block 0102030405060708 100B 0 11223344556677889900AABBCCDDEEFF").rfind("OK", 0),
              0u);

    EXPECT_EQ(Run(0,
                  [&](D& dlg) {
                      ASSERT_TRUE(ui::test::RunUntil(
                          [&] { return ui::test::ReadControl(dlg, D::IDC_KEY).text == "11223344"; }, 20000));
                      // The card stays on the reader: the filled field keeps what it has.
                      ui::test::RunFor(300);
                      EXPECT_EQ(ui::test::ReadControl(dlg, D::IDC_KEY).text, "11223344");
                      ui::test::PressKey(dlg, ui::Key::Escape);
                  }),
              ui::IDCANCEL);
    // Leaving lets the reader go.
    ASSERT_TRUE(ui::test::RunUntil(
        [&] { return reader.CurrentState() == CCardReaderTh::Idle && !reader.HoldsReader(); }, 20000));
    CardReaderThread = nullptr;
}

}  // namespace
