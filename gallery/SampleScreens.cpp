#include "gallery/SampleScreens.h"

#include "app/CMainFrame.h"
#include "app/TermSelection.h"
#include "cards/CCardSearchCondDlg.h"
#include "cards/CSearchProgressDlg.h"
#include "core/AppState.h"
#include "db/CDbAccess.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CAddressTable.h"
#include "db/tables/CCardDevTable.h"
#include "db/tables/CCardTable.h"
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
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ScreenTest.h"

#include <stdexcept>
#include <string>

namespace gallery {

namespace {

// The main window of the program while it lives.
class SampleMainFrame : public CMainFrame {
  public:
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

std::unique_ptr<ui::Dialog> MakeMainMenu(SampleHost& /*host*/) {
    auto frame = std::make_unique<SampleMainFrame>();
    if (!frame->CreateFrame())
        return nullptr;
    if (ui::App::Instance() != nullptr)
        ui::App::Instance()->SetMainWindow(frame.get());
    frame->ShowWindow(true);
    return frame;
}

void SelectSampleTerminal(SampleHost& /*host*/) {
    const struct {
        const char* id;
        const char* name;
        int mode;
    } terminals[] = {{"01000101", "サンプル第一ビル　警備室", 0},
                     {"01000102", "サンプル第二ビル", 0},
                     {"02000201", "サンプル物流センター", 2}};
    for (const auto& t : terminals) {
        TERMINFO_REC rec;
        rec.TERM_ID = t.id;
        rec.TENANTO_ID = "0001";
        rec.TERM_NAME = t.name;
        rec.TUHO_MODE = t.mode;
        if (CTermInfoTable().CreateTerminalDatabase(rec) != 1)
            throw std::runtime_error(std::string("sample terminal not registered: ") + t.id);
    }
    if (term_select::SwitchCurrentTerminal(TermListEntries()[0]) != std::nullopt)
        throw std::runtime_error("sample terminal not selected");
}

std::unique_ptr<ui::Dialog> MakeRegDataRw(SampleHost& host) {
    Settings.CommMode = 1;  // the LAN line of a mode-2 terminal: the address field shows its stored address
    SelectSampleTerminal(host);
    const TERMINFO_REC* lan = FindTermListEntry("02000201");
    if (lan == nullptr || term_select::SwitchCurrentTerminal(*lan) != std::nullopt)
        throw std::runtime_error("sample terminal of mode 2 not selected");
    ADDRESS_REC address;
    address.TERM_ID = CurrentTerminal.TERM_ID;
    CAddressTable().ReadRecord(&address);
    address.IPADDRESS = {192, 168, 10, 21};
    CAddressTable().WriteRecord(&address);
    CurrentTerminal.LAST_UPDATE.fill("20261201091500");
    CurrentTerminal.LAST_UPDATE[3] = "20261210174205";
    CurrentTerminal.LAST_READDATE = "20261130103000";
    CurrentTerminal.LAST_WRITEDATE = "20261211083012";
    return std::make_unique<CRegDataRwDlg>();
}

std::unique_ptr<ui::Dialog> MakeForcedStart(SampleHost& host) {
    Settings.CommMode = 0;
    SelectSampleTerminal(host);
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
    dlg->CommJob.TermName = "サンプル第一ビル　警備室";
    dlg->CommJob.DialNumber = "0312345678";
    dlg->CommJob.Operation = kCommTimeSet;
    SampleCommStatus* const raw = dlg.get();
    host.Owner().MapMessage(WM_COMM_DONE, [raw](ui::WParam, ui::LParam) {
        raw->DestroyWindow();
        return ui::LResult{0};
    });
    if (dlg->Create(&host.Owner()) != 1)
        return nullptr;
    dlg->ShowWindow(true);
    dlg->SetDlgItemText(kCtlCommForm, "ローカル（シリアル）");
    dlg->SetDlgItemText(kCtlOperation, CommOperationText(kCommTimeSet));
    dlg->SetDlgItemText(kCtlProgress1, "送信機と通信中です。");
    dlg->SetDlgItemText(kCtlProgress2, "時刻設定データを送信しています。");
    if (auto* bar = dynamic_cast<ui::ProgressBar*>(dlg->GetDlgItem(kCtlProgressBar))) {
        bar->SetRange(0, 100);
        bar->SetPos(40);
    }
    return dlg;
}

std::unique_ptr<ui::Dialog> MakeCardPage(SampleHost& host) {
    auto editor = MakeEditorAt(host, 0, page::CardReg);
    if (editor == nullptr)
        return nullptr;
    KIHON_REC kihon;
    kihon.TERM_ID = "AB123456";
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
        card.ID_18KETA = n == 1 ? "0102030405060708"
                                  "30"
                                : "01020304050607AA"
                                  "30";
        card.ERIA_CH[0] = 1;
        CCardTable().WriteKokyakuCard(&card);
    }
    return editor;
}

std::unique_ptr<ui::Dialog> MakeCardSearchCond(SampleHost& host) {
    SelectSampleTerminal(host);
    const struct {
        const char* term;
        const char* serial;
        const char* id;
        const char* name;
    } cards[] = {{"01000101", "1E240001", "010203040506070830", "山田　太郎"},
                 {"01000101", "1E240002", "01020304050607AA30", "佐藤　花子"},
                 {"01000102", "1E240001", "010203040506070830", "山田　太郎"},
                 {"02000201", "2A000015", "__________________", "警備　一郎"}};
    for (const auto& c : cards) {
        CDbAccess::DisconnectTermDb();
        if (CDbAccess::ConnectTermDb(c.term) != 1)
            throw std::runtime_error(std::string("sample terminal not opened: ") + c.term);
        KOKYAKU_CARD_REC card;
        card.TERM_ID = c.term;
        card.SERIAL_NO = c.serial;
        card.ID_18KETA = c.id;
        card.CARD_NAME = c.name;
        CCardTable().WriteKokyakuCard(&card);
    }
    CDbAccess::DisconnectTermDb();
    // What the card search dialog hands in and gets back.
    struct Fields {
        int keyKind = 0;
        std::string serial, id, holder;
    };
    Fields& fields = host.Keep(std::make_unique<Fields>());
    auto dlg = std::make_unique<CCardSearchCondDlg>(cards::kSearchCustomer, &fields.keyKind, &fields.serial,
                                                    &fields.id, &fields.holder, &host.Owner());
    if (!dlg->Create(&host.Owner()))
        return nullptr;
    dlg->ShowWindow(true);
    dlg->GetDlgItem(CCardSearchCondDlg::IDC_HOLDER)->SetWindowText("山田");
    ui::test::Click(*dlg, CCardSearchCondDlg::IDC_SEARCH);
    return dlg;
}

std::unique_ptr<ui::Dialog> MakeSearchProgress(SampleHost& host) {
    auto progress = std::make_unique<CSearchProgressDlg>(&host.Owner());
    progress->Step(1200, 4800);
    return progress;
}

std::unique_ptr<ui::Dialog> MakeDeviceEditor(SampleHost& host, int pageNumber) {
    auto editor = MakeEditorAt(host, 0, pageNumber);
    if (editor == nullptr)
        return nullptr;
    // Access controller 1 and output expansion device 1 on the new terminal, so that their nodes are
    // there.
    CARDDEV_REC ctrl;
    CCardDevTable().InitRecord(&ctrl);
    ctrl.TERM_ID = CurrentTerminal.TERM_ID;
    ctrl.ERIA_IDX = 1;
    ctrl.IDLE_NAME = "正面玄関";
    CCardDevTable().InsertRecord(&ctrl);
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
    TERMCONSTRUCT_REC config;
    config.TERM_ID = CurrentTerminal.TERM_ID;
    CTermConstructTable().ReadRecord(config);
    config.CARDREADER_UMU[0] = 1;
    config.OUTDEVICE_UMU[0] = 1;
    CTermConstructTable().UpdateRecord(config);
    return editor;
}

}  // namespace gallery
