/*
 * Makers of the gallery screens that need more set-up than the plain sample editor: the main
 * frame, the line dialogs, the communication status, the card screens and the device pages. Most
 * of them first register three sample terminals and make the first one current. They then write
 * the rows the screen shows through the table classes. The search screens are also driven through
 * a search by scripted typing and clicks before the gallery gets them. The helpers that write to
 * several terminals switch TermConn to each terminal in turn and leave it disconnected afterwards.
 */
#include "gallery/SampleScreens.h"

#include "app/CMainFrame.h"
#include "app/TermSelection.h"
#include "cards/CCardSearchCondDlg.h"
#include "cards/CCardSearchDlg.h"
#include "cards/CSearchProgressDlg.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/EditorPages.h"
#include "gallery/SampleEditor.h"
#include "gallery/SampleHost.h"
#include "link/CCommStatusDlg.h"
#include "link/CForcedStartDlg.h"
#include "link/CRegDataRwDlg.h"
#include "link/CTimeSetDlg.h"
#include "link/CommJob.h"
#include "platform/ui/App.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ScreenTest.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace gallery {

namespace {

// The main window of the program while it lives.
class SampleMainFrame : public CMainFrame {
  public:
    // The frame stops being the main window only if it still is the main window, so the
    // application never keeps a pointer to a destroyed frame.
    ~SampleMainFrame() override {
        if (ui::App::Instance() != nullptr && ui::App::Instance()->MainWindow() == this)
            ui::App::Instance()->SetMainWindow(nullptr);
    }
};

class SampleCommStatus : public CCommStatusDlg {
  public:
    // Shown as a session shows it, but no line is prepared and no timer started.
    void OnShowWindow(bool /*show*/) override {}
};

}  // namespace

// The frame is created and shown here. It becomes the application's main window only when an
// application instance exists. A failed CreateFrame gives nullptr.
std::unique_ptr<ui::Dialog> MakeMainMenu(SampleHost& /*host*/) {
    auto frame = std::make_unique<SampleMainFrame>();
    if (!frame->CreateFrame())
        return nullptr;
    if (ui::App::Instance() != nullptr)
        ui::App::Instance()->SetMainWindow(frame.get());
    frame->ShowWindow(true);
    return frame;
}

// Registers two terminals of mode 0 and one of mode 2, each with its own database and fixed
// stamps. A failure throws rather than returning nullptr.
void SelectSampleTerminal(SampleHost& /*host*/) {
    const struct {
        const char* id;
        const char* name;
        int mode;
    } terminals[] = {{"01000101", "サンプル第一ビル　東館　中央監視センター", 0},
                     {"01000102", "サンプル第二ビル", 0},
                     {"02000201", "サンプル物流センター", 2}};
    for (const auto& t : terminals) {
        TERMINFO_REC rec;
        rec.TERM_ID = t.id;
        rec.TENANTO_ID = "0001";
        rec.TERM_NAME = t.name;
        rec.TUHO_MODE = t.mode;
        // Every LAST_UPDATE slot gets the same fixed stamp.
        rec.LAST_UPDATE.fill("20261215043015");
        rec.LAST_READDATE = "20261214175959";
        rec.LAST_WRITEDATE = "20261215044512";
        if (CTermInfoTable().CreateTerminalDatabase(rec) != 1)
            throw std::runtime_error(std::string("sample terminal not registered: ") + t.id);
    }
    // SwitchCurrentTerminal returns nullopt on success. Any other value is treated as a failure.
    if (term_select::SwitchCurrentTerminal(TermListEntries()[0]) != std::nullopt)
        throw std::runtime_error("sample terminal not selected");
}

std::unique_ptr<ui::Dialog> MakeRegDataRw(SampleHost& host) {
    Settings.CommMode = 1;  // the LAN line of a mode-2 terminal: the address field shows its stored address
    SelectSampleTerminal(host);
    // The mode-2 terminal replaces the first terminal as the current one, so the dialog opens on
    // it.
    const TERMINFO_REC* lan = FindTermListEntry("02000201");
    if (lan == nullptr || term_select::SwitchCurrentTerminal(*lan) != std::nullopt)
        throw std::runtime_error("sample terminal of mode 2 not selected");
    ADDRESS_REC address;
    address.TERM_ID = CurrentTerminal.TERM_ID;
    // The address row is read first, so that only IPADDRESS differs from what the new database
    // holds when the row is written back.
    CAddressTable().ReadRecord(&address);
    address.IPADDRESS = {192, 168, 10, 21};
    CAddressTable().WriteRecord(&address);
    // Only the in-memory CurrentTerminal changes here, and slot 3 gets a later stamp than the
    // other slots.
    CurrentTerminal.LAST_UPDATE.fill("20261201091500");
    CurrentTerminal.LAST_UPDATE[3] = "20261210174205";
    CurrentTerminal.LAST_READDATE = "20261130103000";
    CurrentTerminal.LAST_WRITEDATE = "20261211083012";
    return std::make_unique<CRegDataRwDlg>();
}

std::unique_ptr<ui::Dialog> MakeForcedStart(SampleHost& host) {
    Settings.CommMode = 0;
    SelectSampleTerminal(host);
    // Adds guard destinations 02 and 03. Each short name is "テナント" followed by the number, for
    // example "テナント02".
    for (const char* number : {"02", "03"}) {
        KEIBISAKI_REC dest;
        CKeibisakiTable().InitRecord(&dest);
        dest.TERM_ID = CurrentTerminal.TERM_ID;
        dest.KEIBISAKI_NO = number;
        dest.KEIBISAKI_RNAME = std::string("テナント") + number;
        CKeibisakiTable().InsertRecord(&dest);
    }
    return std::make_unique<CForcedStartDlg>();
}

std::unique_ptr<ui::Dialog> MakeTimeSet(SampleHost& host) {
    Settings.CommMode = 0;
    SelectSampleTerminal(host);
    return std::make_unique<CTimeSetDlg>();
}

std::unique_ptr<ui::Dialog> MakeCommStatus(SampleHost& host) {
    Settings.CommMode = 1;  // the cable: a cancel ends the session at once
    auto dlg = std::make_unique<SampleCommStatus>();
    dlg->CommJob.DisplayId = "AB-123456";
    dlg->CommJob.TermName = "サンプル第一ビル　東館　中央監視センター";
    dlg->CommJob.DialNumber = "0312345678";
    dlg->CommJob.Operation = kCommTimeSet;
    SampleCommStatus* const raw = dlg.get();
    // A WM_COMM_DONE message that reaches the owner window destroys the status window. The
    // captured raw pointer is valid only while the returned dialog lives.
    host.Owner().MapMessage(WM_COMM_DONE, [raw](ui::WParam, ui::LParam) {
        raw->DestroyWindow();
        return ui::LResult{0};
    });
    // Create must return exactly 1; any other value gives no screen.
    if (dlg->Create(&host.Owner()) != 1)
        return nullptr;
    dlg->ShowWindow(true);
    // SampleCommStatus starts no session, so the texts and the bar position that a session would
    // set are filled in by hand.
    dlg->SetDlgItemText(kCtlCommForm, "ローカル（シリアル）");
    dlg->SetDlgItemText(kCtlOperation, CommOperationText(kCommTimeSet));
    dlg->SetDlgItemText(kCtlProgress1, "送信機と通信中です。");
    dlg->SetDlgItemText(kCtlProgress2, "時刻設定データを送信しています。");
    // dynamic_cast gives null when the item is missing or of another type, and the bar is then
    // left alone.
    if (auto* bar = dynamic_cast<ui::ProgressBar*>(dlg->GetDlgItem(kCtlProgressBar))) {
        bar->SetRange(0, 100);
        bar->SetPos(40);
    }
    return dlg;
}

// Opens the editor at the card page with CARD_OPEMODE 2 in the basic record and two customer
// cards, numbered 1 and 2, each with area channel 1 set.
std::unique_ptr<ui::Dialog> MakeCardPage(SampleHost& host) {
    auto editor = MakeEditorAt(host, 0, page::CardReg);
    if (editor == nullptr)
        return nullptr;
    KIHON_REC kihon;
    kihon.TERM_ID = "AB123456";
    // The basic record is read first, so that only CARD_OPEMODE changes when it is written back.
    CKihonTable().ReadRecord(&kihon);
    kihon.CARD_OPEMODE = 2;
    CKihonTable().WriteRecord(&kihon);
    const char* const names[] = {"山田　太郎", "佐藤　花子"};
    for (int n = 1; n <= 2; ++n) {
        KOKYAKU_CARD_REC card;
        card.TERM_ID = kihon.TERM_ID;
        card.CARDREG_NO = n;
        card.SERIAL_NO = n == 1 ? "1E240001" : "1E240002";
        card.CARD_NAME = names[n - 1];
        card.ANSHO_NO = "1234";
        // The adjacent literals join, so each ID is 18 characters long.
        card.ID_18KETA = n == 1 ? "0102030405060708"
                                  "30"
                                : "01020304050607AA"
                                  "30";
        card.ERIA_CH[0] = 1;
        CCardTable().WriteKokyakuCard(&card);
    }
    return editor;
}

namespace {

// Customer cards on the three sample terminals; the card 1E240001 of "山田　太郎" on two of them, opening
// guard destinations 1 and 3 of the first and 1 of the second, over sample guard destinations.
void WriteSampleCustomerCards() {
    const struct {
        const char* term;
        const char* serial;
        const char* id;
        const char* name;
        std::initializer_list<int> areas;
    } cards[] = {{"01000101", "1E240001", "010203040506070830", "山田　太郎", {1, 3}},
                 {"01000101", "1E240002", "01020304050607AA30", "佐藤　花子", {2}},
                 {"01000102", "1E240001", "010203040506070830", "山田　太郎", {1}},
                 {"02000201", "2A000015", "__________________", "警備　一郎", {1}}};
    const struct {
        const char* term;
        const char* no;
        const char* tenant;
        const char* name;
    } dests[] = {{"01000101", "01", "0101", "第一ビル　東館　１１階　中央監視センター"},
                 {"01000101", "02", "0102", "第一ビル　２階　会議室"},
                 {"01000101", "03", "0103", "第一ビル　３階　サーバ室"},
                 {"01000102", "01", "0201", "第二ビル　受付"}};
    // Each row goes to its own terminal's database, so TermConn is reconnected to that terminal
    // before every write. A failed connect throws.
    const auto use = [](const char* term) {
        CDbAccess::DisconnectTermDb();
        if (CDbAccess::ConnectTermDb(term) != 1)
            throw std::runtime_error(std::string("sample terminal not opened: ") + term);
    };
    for (const auto& c : cards) {
        use(c.term);
        KOKYAKU_CARD_REC card;
        card.TERM_ID = c.term;
        card.SERIAL_NO = c.serial;
        card.ID_18KETA = c.id;
        card.CARD_NAME = c.name;
        for (const int a : c.areas)
            card.ERIA_CH[static_cast<std::size_t>(a - 1)] = 1;
        CCardTable().WriteKokyakuCard(&card);
    }
    for (const auto& d : dests) {
        use(d.term);
        KEIBISAKI_REC dest;
        CKeibisakiTable().InitRecord(&dest);
        dest.TERM_ID = d.term;
        dest.KEIBISAKI_NO = d.no;
        dest.TENANTO_ID = d.tenant;
        dest.KEIBISAKI_NAME = d.name;
        CKeibisakiTable().WriteRecord(&dest);
    }
    // TermConn is left disconnected rather than on any of the three terminals.
    CDbAccess::DisconnectTermDb();
}

}  // namespace

std::unique_ptr<ui::Dialog> MakeCardSearchCond(SampleHost& host) {
    SelectSampleTerminal(host);
    WriteSampleCustomerCards();
    // What the card search dialog hands in and gets back.
    struct Fields {
        int keyKind = 0;
        std::string serial, id, holder;
    };
    // The fields are kept alive by the host because the dialog holds pointers to them after this
    // function returns.
    Fields& fields = host.Keep(std::make_unique<Fields>());
    auto dlg = std::make_unique<CCardSearchCondDlg>(cards::kSearchCustomer, &fields.keyKind, &fields.serial,
                                                    &fields.id, &fields.holder, &host.Owner());
    if (!dlg->Create(&host.Owner()))
        return nullptr;
    dlg->ShowWindow(true);
    // A holder name is typed and the search is clicked before the dialog is handed back.
    dlg->GetDlgItem(CCardSearchCondDlg::IDC_HOLDER)->SetWindowText("山田");
    ui::test::Click(*dlg, CCardSearchCondDlg::IDC_SEARCH);
    return dlg;
}

namespace {

// A master card of "巡回　次郎" on the first sample terminal, covering its tenant groups 1 and 2.
void WriteSampleMasterCard() {
    // The master card and its groups go to the first terminal's database, which is connected to
    // directly.
    CDbAccess::DisconnectTermDb();
    if (CDbAccess::ConnectTermDb("01000101") != 1)
        throw std::runtime_error("sample terminal not opened: 01000101");
    JYUNKAI_CARD_REC card;
    card.TERM_ID = "01000101";
    card.SERIAL_NO = "3C000001";
    card.ID_18KETA = "__________________";
    card.CARD_NAME = "巡回　次郎";
    // Group numbers 1 and 2 fill the first two of the eight slots, and zeros fill the other six.
    card.ERIA_GRP = {1, 2, 0, 0, 0, 0, 0, 0};
    CCardTable().WriteJyunkaiCard(&card);
    const struct {
        int no;
        const char* name;
        std::array<const char*, 2> members;
    } groups[] = {{1, "テナントＡ棟東側", {"01", "02"}}, {2, "テナントＢ棟", {"03", "01"}}};
    for (const auto& g : groups) {
        GRP_REC group;
        CGroupTable().InitRecord(&group);
        group.TERM_ID = "01000101";
        group.GRP_NO = static_cast<std::uint8_t>(g.no);
        group.GRP_NAME = g.name;
        // Every slot is set to "00" first, then the two members overwrite the first two slots.
        // Group 2 therefore holds 03 and then 01.
        group.GRP_ERIA.fill("00");
        std::copy(g.members.begin(), g.members.end(), group.GRP_ERIA.begin());
        CGroupTable().WriteRecord(CGroupTable::kTenanto, &group);
    }
    CDbAccess::DisconnectTermDb();
}

// The card search over the sample terminals, the operator having chosen `kind` and then, in the condition
// dialog, the first card of the holder `holder`.
std::unique_ptr<ui::Dialog> SearchedCardSearch(SampleHost& host, int kind, const char* holder) {
    CurrentUser.USER_NAME = "管理者";
    auto dlg = std::make_unique<CCardSearchDlg>(&host.Owner());
    if (!dlg->Create(&host.Owner()))
        return nullptr;
    dlg->ShowWindow(true);
    ui::test::ChooseComboItem(*dlg, CCardSearchDlg::IDC_CARD_KIND, kind);
    // The hook is pushed before the search click because that click opens the condition dialog as
    // a modal dialog. The hook then runs inside it: it types the holder, searches, clicks cell (1,
    // 1) of the list and presses F1.
    ui::test::ModalHook::Push([holder](ui::Dialog& cond) {
        cond.GetDlgItem(CCardSearchCondDlg::IDC_HOLDER)->SetWindowText(holder);
        ui::test::Click(cond, CCardSearchCondDlg::IDC_SEARCH);
        ui::test::ClickGridCell(cond, CCardSearchCondDlg::IDC_LIST, 1, 1);
        ui::test::PressKey(cond, ui::Key::F1);
    });
    ui::test::Click(*dlg, CCardSearchDlg::IDC_SEARCH);
    return dlg;
}

}  // namespace

std::unique_ptr<ui::Dialog> MakeCardSearch(SampleHost& host) {
    SelectSampleTerminal(host);
    WriteSampleCustomerCards();
    return SearchedCardSearch(host, cards::kSearchCustomer, "山田");
}

std::unique_ptr<ui::Dialog> MakeMasterCardSearch(SampleHost& host) {
    SelectSampleTerminal(host);
    WriteSampleCustomerCards();
    WriteSampleMasterCard();
    auto dlg = SearchedCardSearch(host, cards::kSearchMaster, "巡回");
    // After the search, cell (3, 2) of the detail grid is clicked as well, but only when the
    // dialog was made.
    if (dlg != nullptr)
        ui::test::ClickGridCell(*dlg, CCardSearchDlg::IDC_DETAIL, 3, 2);
    return dlg;
}

std::unique_ptr<ui::Dialog> MakeSearchProgress(SampleHost& host) {
    auto progress = std::make_unique<CSearchProgressDlg>(&host.Owner());
    // Step gets 1200 and 4800 before the dialog window exists. The dialog is returned without
    // being created here.
    progress->Step(1200, 4800);
    return progress;
}

// Adds one access controller at ERIA_IDX 1 and output device O01 with 15 contacts. Input device
// I01 gets 30 sensors and 6 contacts. Then reader, output device and input device 1 are marked
// present in the construction record.
std::unique_ptr<ui::Dialog> MakeDeviceEditor(SampleHost& host, int pageNumber) {
    auto editor = MakeEditorAt(host, 0, pageNumber);
    if (editor == nullptr)
        return nullptr;
    // Access controller 1 and input and output expansion devices 1 on the new terminal, so that their nodes
    // are there.
    CARDDEV_REC ctrl;
    CCardDevTable().InitRecord(&ctrl);
    ctrl.TERM_ID = CurrentTerminal.TERM_ID;
    ctrl.ERIA_IDX = 1;
    ctrl.IDLE_NAME = "正面玄関";
    CCardDevTable().InsertRecord(&ctrl);
    // The counter is a uint8_t, and the loops end at 15, 30 and 6, far below 255, so it cannot
    // wrap.
    for (std::uint8_t ch = 1; ch <= 15; ++ch) {
        OUTPUTDEV_REC contact;
        COutputDevTable().InitRecord(&contact);
        contact.TERM_ID = CurrentTerminal.TERM_ID;
        contact.SOUCHI_ID = "O01";
        contact.CHID = ch;
        if (ch == 1)
            contact.SETTEN_NAME = "回転灯";
        COutputDevTable().WriteRecord(&contact);
    }
    for (std::uint8_t ch = 1; ch <= 30; ++ch) {
        INPUTDEV_REC sensor;
        CInputDevTable().InitRecord(&sensor);
        sensor.TERM_ID = CurrentTerminal.TERM_ID;
        sensor.SOUCHI_ID = "I01";
        sensor.CHID = ch;
        if (ch == 1) {
            sensor.SENCER_NAME = "通用口扉";
            sensor.KEIHO_OUT1 = "I0101";
        }
        CInputDevTable().WriteRecord(&sensor);
    }
    // The input device I01 also gets six output contacts under its own SOUCHI_ID; only the first
    // is named.
    for (std::uint8_t ch = 1; ch <= 6; ++ch) {
        OUTPUTDEV_REC contact;
        COutputDevTable().InitRecord(&contact);
        contact.TERM_ID = CurrentTerminal.TERM_ID;
        contact.SOUCHI_ID = "I01";
        contact.CHID = ch;
        if (ch == 1)
            contact.SETTEN_NAME = "ブザー";
        COutputDevTable().WriteRecord(&contact);
    }
    TERMCONSTRUCT_REC config;
    config.TERM_ID = CurrentTerminal.TERM_ID;
    // The construction record is read first, so that only the three presence flags change. Index 0
    // stands for device 1.
    CTermConstructTable().ReadRecord(config);
    config.CARDREADER_UMU[0] = 1;
    config.OUTDEVICE_UMU[0] = 1;
    config.INDEVICE_UMU[0] = 1;
    CTermConstructTable().UpdateRecord(config);
    return editor;
}

}  // namespace gallery
