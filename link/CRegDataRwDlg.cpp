/*
 * Implements screen 7. It builds the dialog and a 19-row grid of edit, read and write stamps, and
 * it prepares read and write sessions that either dial or use an FTP target. OnRead and OnWrite
 * fill a CommJob, ask for agreement and call Start. OnSessionDone dispatches on the job's
 * operation. A read then runs TakeBasicData, AdoptRead, Import and Adopt, which finally replaces
 * the global CurrentTerminal, the display ID and name, and CardOpMode. Settings.PcMode may be
 * switched for a read; `modeBeforeRead_` holds the earlier value, which OnReadDone puts back
 * unless the read is adopted.
 */
#include "link/CRegDataRwDlg.h"

#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "link/CCommStatusDlg.h"
#include "link/CommJob.h"
#include "link/LinkMessages.h"
#include "link/NewTerminalRead.h"
#include "platform/ftp/FtpClient.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "regdata/CRegDataConv.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* kFtpAddressMissing = "ＦＴＰ接続先ＩＰアドレスが入力されていません";
constexpr const char* kReadFailed = "警備先端末読込エラーが発生しました。";
constexpr const char* kWriteFailed = "警備先端末書込エラーが発生しました。";
// These are the header row colors. kWhite and kGrey shade rows 15 to 19 by whether the selected
// terminal's TUHO_MODE has those items.
constexpr std::uint32_t kHeaderBack = 0xC56A31;
constexpr std::uint32_t kHeaderFore = 0xFFFFFF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xDCDCDC;
// Rows 15 to 19 hold items of terminal modes 2 and 3 only.
constexpr int kFirstLanRow = 15;

// `stamp` picks LAST_UPDATE[stamp - 1] for column 2 of the item's row.
struct ItemRow {
    const char* name;
    int stamp;  // n of LAST_UPDATEn
};

// The rows of the grid: rows 15 to 18 are not in column order.
constexpr std::array<ItemRow, CRegDataRwDlg::kItemRows> kItems{{
    {"機器構成", 1},
    {"警備先情報", 2},
    {"共用部", 3},
    {"基本データ", 4},
    {"特定データ(回線)", 5},
    {"特定データ(メール)", 6},
    {"特定データ(３桁信号)", 7},
    {"送信機(接点入出力)", 8},
    {"入力増設装置(接点入出力)", 9},
    {"出力増設装置(接点出力)", 10},
    {"アクセスコントローラ", 11},
    {"カード設定", 12},
    {"解錠用暗証番号", 13},
    {"警備先グループ", 14},
    {"簡易スケジュール", 16},
    {"特定日設定", 17},
    {"簡易入退設定", 18},
    {"ＩＰアドレス設定", 15},
    {"メール設定", 19},
}};

// The cancel button carries st::Default, which is why PreTranslateMessage stops a stray Enter.
ui::DialogTemplate RegDataRwTemplate() {
    using ui::ControlKind;
    using D = CRegDataRwDlg;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = D::kTemplateId;
    t.caption = "01:登録データ読込/書込";
    t.cx = 407;
    t.cy = 318;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    const unsigned field = st::Sunken | st::CenterV;
    t.controls = {
        {D::IDC_USER, ControlKind::Label, "", 241, 7, 139, 14, field},
        {-1, ControlKind::Label, "物件ＩＤ", 12, 23, 39, 12, st::CenterV},
        {D::IDC_DISPLAY_ID, ControlKind::Label, "", 52, 23, 61, 13, field},
        {D::IDC_TERM_NAME, ControlKind::Label, "", 117, 23, 263, 13, field},
        {D::IDC_GRID, ControlKind::Grid, "", 23, 56, 360, 200, 0},
        {D::IDC_FTP_CHECK, ControlKind::CheckBox, "ＦＴＰ接続", 21, 268, 56, 12, 0},
        {D::IDC_FTP_ADDRESS, ControlKind::IpAddress, "", 83, 268, 100, 12, 0},
        {D::IDC_READ, ControlKind::Button, "F7:読込", 15, 293, 50, 17, 0},
        {D::IDC_WRITE, ControlKind::Button, "F8:書込", 71, 293, 50, 17, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 284, 293, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 338, 293, 50, 17, st::Default},
        {-1, ControlKind::GroupBox, "更新情報", 15, 43, 376, 220, 0},
    };
    return t;
}

// Used both for Settings.PcMode (how a session connects) and for a terminal's TUHO_MODE (whether
// rows 15 to 19 apply).
bool IsLanMode(int mode) {
    return mode == 2 || mode == 3;
}

// A 14-digit stamp as "YYYY/MM/DD hh:mm:ss" (a shorter text fills what it has).
std::string StampText(std::string stamp) {
    // Padding with NULs keeps every %.Ns read inside the string, and a longer stamp is cut to 14
    // characters. For example, "12345678" gives "1234/56/78 ::".
    stamp.resize(14, '\0');
    const char* s = stamp.c_str();
    return text::StrPrintf("%4.4s/%2.2s/%2.2s %2.2s:%2.2s:%2.2s", s, s + 4, s + 6, s + 8, s + 10, s + 12);
}

// LAST_READDATE and LAST_WRITEDATE are shown once blanks and "_" are taken away.
std::string CleanStamp(std::string_view stamp) {
    std::string s(text::Trim(stamp));
    // For example, " 1234_56 " becomes "123456". An all-blank stamp becomes empty, and FillGrid
    // then leaves its column alone.
    s.erase(std::remove(s.begin(), s.end(), '_'), s.end());
    return s;
}

// The name of a received notification mode in the mismatch message.
const char* ReceivedModeName(int mode) {
    switch (mode) {
        case 0:
            return "Olvar";
        case 1:
            return "PD-2";
        case 2:
            return "小型送信機";
        case 3:
            return "ZUR-2";
        default:
            return "";
    }
}

// A non-digit counts as 0, so a blank field reads as mode 0.
int DigitValue(std::uint8_t c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Puts TermConn back on the selected terminal's database (none when no terminal is selected).
void ReconnectCurrentTerminal() {
    // The connection is always dropped first. With no terminal selected, TermConn is left
    // unconnected.
    CDbAccess::DisconnectTermDb();
    if (!CurrentTerminal.TERM_ID.empty()) {
        CDbAccess::ConnectTermDb(CurrentTerminal.TERM_ID);
    }
}

}  // namespace

CRegDataRwDlg::CRegDataRwDlg(ui::Window* parent)
    : CTermOperationDlg(RegDataRwTemplate(), parent, IDC_WRITE, IDC_HELP, kScreenNo) {
    using namespace ui::key_flag;
    // F7 and F8 act only while their buttons are enabled, so a write disabled for rights or
    // selection cannot be sent by key.
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F7, IDC_READ, IfEnabled | Swallow},
             {ui::Key::F8, IDC_WRITE, IfEnabled | Swallow},
             {ui::Key::F12, IDC_HELP}});
    MapCommand(IDC_READ, ui::Notify::Clicked, [this] { OnRead(); });
    MapCommand(IDC_FTP_CHECK, ui::Notify::Clicked, [this] { OnFtpCheck(); });
}

void CRegDataRwDlg::SetMenuWindow(const ui::Window* menu) {
    // A handle of 0 means no menu, and Adopt then posts nothing.
    menu_ = menu != nullptr ? menu->Handle() : 0;
}

bool CRegDataRwDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    // Enter acts only on the four buttons; anywhere else it would press the default "ESC:ｷｬﾝｾﾙ".
    if (message.key == ui::Key::Enter && !message.alt && !message.ctrl) {
        const int id = message.focusId;
        // Enter with Alt or Ctrl skips this check and goes to the base class.
        if (id != IDC_READ && id != IDC_WRITE && id != IDC_HELP && id != ui::IDCANCEL) {
            return true;
        }
    }
    return CTermOperationDlg::PreTranslateMessage(message);
}

bool CRegDataRwDlg::LanMode() const {
    return IsLanMode(Settings.PcMode);
}

void CRegDataRwDlg::Error(const char* text, const char* caption) {
    ui::MessageBox(this, text, caption, ui::mb::Ok | ui::mb::IconError);
}

void CRegDataRwDlg::SetCaption() {
    SetOperationCaption("登録データ読込/書込");
}

bool CRegDataRwDlg::OnInitDialog() {
    SetCaption();
    user_->SetWindowText(CurrentUser.USER_NAME);
    displayId_->SetWindowText(CurrentTermDisplayId);
    termName_->SetWindowText(CurrentTermName);
    SetupGrid();
    ftpCheck_->EnableWindow(false);
    ftpAddress_->EnableWindow(false);
    // A user with USER_KENGEN 0 gets no write button at all.
    if (CurrentUser.USER_KENGEN == 0) {
        write_->EnableWindow(false);
    }
    // Only CommMode 1 offers FTP. With no terminal selected, write is off and the checkbox is on,
    // so a read can find a terminal. A LAN-mode terminal gets its stored address loaded and shown.
    const bool local = Settings.CommMode == 1;
    if (CurrentTerminal.TERM_ID.empty()) {
        if (local) {
            write_->EnableWindow(false);
            ftpCheck_->EnableWindow(true);
        }
    } else if (LanMode()) {
        // Cleared and keyed by TERM_ID before the table read.
        address_ = ADDRESS_REC{};
        address_.TERM_ID = CurrentTerminal.TERM_ID;
        CAddressTable().ReadRecord(&address_);
        if (local) {
            ftpCheck_->EnableWindow(true);
            ShowStoredAddress();
        }
    }
    return true;
}

void CRegDataRwDlg::ShowStoredAddress() {
    const auto& ip = address_.IPADDRESS;
    ftpAddress_->SetAddress(ip[0], ip[1], ip[2], ip[3]);
}

void CRegDataRwDlg::SetupGrid() {
    ui::CSpreadSheet& grid = *grid_;
    grid.SetColumnCount(4);
    grid.SetRowCount(kItemRows);
    const char* headers[] = {"項目名称", "最終更新日", "最終読込日", "最終書込日"};
    const double widths[] = {24, 18, 18, 18};
    for (int c = 1; c <= 4; ++c) {
        grid.SetCellText(c, 0, headers[c - 1]);
        grid.SetColumnWidth(c, widths[c - 1]);
    }
    grid.SetRowColors(0, kHeaderBack, kHeaderFore);
    grid.SelectColumn(-1);
    grid.SelectRow(-1);
    grid.SetLocked(true);
    // Row r names kItems[r - 1]. FillGrid relies on this same order for the stamps.
    for (int row = 1; row <= kItemRows; ++row) {
        grid.SetCellText(1, row, kItems[static_cast<std::size_t>(row - 1)].name);
    }
    FillGrid();
}

void CRegDataRwDlg::FillGrid() {
    ui::CSpreadSheet& grid = *grid_;
    const TERMINFO_REC& term = CurrentTerminal;
    const bool lanItems = IsLanMode(term.TUHO_MODE);
    // Rows 15 to 19 are shaded only when a terminal is selected.
    if (!term.TERM_ID.empty()) {
        for (int row = kFirstLanRow; row <= kItemRows; ++row) {
            grid.SetRowColors(row, lanItems ? kWhite : kGrey, -1);
        }
    }
    // A non-LAN terminal fills rows 1 to 14 only, so rows 15 to 19 stay without stamps.
    const int lastRow = lanItems ? kItemRows : kFirstLanRow - 1;
    // A read or write covers every item, so one stamp is written into all rows up to lastRow. An
    // empty stamp leaves the column as it was.
    const auto fillColumn = [&](int col, const std::string& stamp) {
        if (stamp.empty()) {
            return;
        }
        for (int row = 1; row <= lastRow; ++row) {
            grid.SetCellText(col, row, StampText(stamp));
        }
    };
    fillColumn(3, CleanStamp(term.LAST_READDATE));
    fillColumn(4, CleanStamp(term.LAST_WRITEDATE));
    // Rows 15 to 18 do not take LAST_UPDATE in order. Row 15 uses LAST_UPDATE[15] (stamp 16), and
    // row 18 uses LAST_UPDATE[14] (stamp 15).
    for (int row = 1; row <= lastRow; ++row) {
        const std::string& stamp = term.LAST_UPDATE[static_cast<std::size_t>(kItems[row - 1].stamp - 1)];
        if (!stamp.empty()) {
            grid.SetCellText(2, row, StampText(stamp));
        }
    }
}

void CRegDataRwDlg::OnFtpCheck() {
    // Checked opens the field for typing. Unchecked puts back the stored address of a selected LAN
    // terminal and locks the field.
    if (ftpCheck_->GetCheck()) {
        ftpAddress_->EnableWindow(true);
        return;
    }
    if (!CurrentTerminal.TERM_ID.empty() && LanMode()) {
        ShowStoredAddress();
    }
    ftpAddress_->EnableWindow(false);
}

bool CRegDataRwDlg::FillFtpTarget(CommJobData& job) {
    std::array<std::uint8_t, 4> ip{};
    // A count below 4 means a field was left blank; it gets the same message as an invalid host.
    if (ftpAddress_->GetAddress(ip) != 4) {
        Error(kFtpAddressMissing, "登録データ読込み");
        return false;
    }
    const std::string host = text::StrPrintf("%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    // The host goes into the address the FTP client is given: it must pass the client's check here, before
    // the operator is asked anything.
    if (!ftp::FtpClient::IsValidHost(host)) {
        Error(kFtpAddressMissing, "登録データ読込み");
        return false;
    }
    job.FtpServer = host;
    // Only the low 16 bits of the setting are kept. For example, 65557 gives port 21.
    job.FtpPort = static_cast<std::uint16_t>(Settings.FtpPortno & 0xFFFF);
    job.FtpUser = Settings.FtpLoginname;
    job.FtpPassword = Settings.FtpPassword;
    return true;
}

void CRegDataRwDlg::OnRead() {
    auto session = NewSession(kCommRegRead);
    CommJobData& job = session->CommJob;
    // With no terminal selected the table is not read and CARD_OPEMODE stays 0.
    KIHON_REC kihon;
    kihon.TERM_ID = CurrentTerminal.TERM_ID;
    kihon.CARD_OPEMODE = 0;
    if (!CurrentTerminal.TERM_ID.empty()) {
        CKihonTable().ReadRecord(&kihon);
    }
    job.CardMode = kihon.CARD_OPEMODE;
    job.DialNumber.clear();
    const bool selected = !CurrentTerminal.TERM_ID.empty();
    // The terminal mode the read runs in when no terminal is selected: the LAN or the serial cable.
    std::optional<std::int16_t> sessionMode;
    // There are four cases. CommMode 0 dials, which needs a selected terminal. A selected terminal
    // in local mode needs an FTP target only in LAN mode. With no terminal, the checkbox chooses
    // FTP in mode 2 or mode 0.
    if (Settings.CommMode == 0) {
        if (!selected) {
            Error("端末が選択されていません。");
            OnCancel();
            return;
        }
        const std::optional<std::string> dial = CheckedDialNumber(ReadDialNumber());
        if (!dial) {
            OnCancel();
            return;
        }
        job.DialNumber = *dial;
    } else if (selected) {
        if (LanMode() && !FillFtpTarget(job)) {
            return;
        }
    } else if (ftpCheck_->GetCheck()) {
        if (!FillFtpTarget(job)) {
            return;
        }
        sessionMode = 2;
    } else {
        sessionMode = 0;
    }
    if (!Ask("警備先端末読込を実行します。よろしいですか？", "確認", ui::mb::OkCancel)) {
        return;
    }
    // Saved even when the mode is not switched. A failed Start restores it at once; otherwise
    // OnReadDone decides.
    modeBeforeRead_ = Settings.PcMode;
    if (sessionMode) {
        Settings.PcMode = *sessionMode;
    }
    if (!Start(std::move(session))) {
        Settings.PcMode = *modeBeforeRead_;
        modeBeforeRead_.reset();
        return;
    }
    RedrawWindow();
}

void CRegDataRwDlg::OnWrite() {
    auto session = NewSession(kCommRegWrite);
    CommJobData& job = session->CommJob;
    job.DialNumber.clear();
    if (Settings.CommMode == 0) {
        const std::optional<std::string> dial = CheckedDialNumber(ReadDialNumber());
        if (!dial) {
            OnCancel();
            return;
        }
        job.DialNumber = *dial;
    }
    // Sets the global CardOpMode before any question. A value of 4 is refused with the "not set"
    // message.
    CardOpMode = CKihonTable().GetCardOpeMode(CurrentTerminal.TERM_ID);
    if (CardOpMode == 4) {
        Error("カード運用モードが設定されていません。");
        OnCancel();
        return;
    }
    if (Settings.CommMode == 1 && LanMode() && !FillFtpTarget(job)) {
        return;
    }
    if (!Ask("警備先端末書込を実行します。よろしいですか？", "確認", ui::mb::OkCancel)) {
        return;
    }
    int count = 0;
    // Anything other than 1 from the export is a failure, and then no session starts.
    if (CRegDataConv().ExportRegRecords(CurrentTerminal.TERM_ID, regrec::Slots(job.Records), &count) != 1) {
        Error("書込データの作成に失敗しました。");
        return;
    }
    job.RecordCount = count;
    job.CardMode = CardOpMode;
    if (Start(std::move(session))) {
        RedrawWindow();
    }
}

void CRegDataRwDlg::OnSessionDone(const CCommStatusDlg& session) {
    // Any operation other than the read is handled as a write.
    if (session.CommJob.Operation == kCommRegRead) {
        OnReadDone(session);
    } else {
        OnWriteDone(session);
    }
}

std::optional<ReceivedBasicData> CRegDataRwDlg::TakeBasicData(regrec::Slots records) {
    // Only the first slot with key "1000" is used.
    const auto found = std::find_if(records.begin(), records.end(),
                                    [](const regrec::Slot& slot) { return regrec::SlotKey(slot) == "1000"; });
    if (found == records.end()) {
        return std::nullopt;
    }
    regrec::Slot& slot = *found;
    // This changes the caller's slot, so the later import sees the mended flag byte.
    if (slot[100] != '0' && slot[100] != '1') {
        slot[100] = '0';
    }
    ReceivedBasicData basic;
    // Field offsets: terminal ID at 4 to 11, tenant at 12 to 15, name at 16 to 55, card mode at 96
    // and mode at 98.
    basic.termId = regrec::FieldText(slot.data() + 4, 8);
    basic.termId.erase(std::remove(basic.termId.begin(), basic.termId.end(), '_'), basic.termId.end());
    basic.tenantId = regrec::FieldText(slot.data() + 12, 4);
    basic.name = std::string(text::Trim(regrec::FieldText(slot.data() + 16, 40)));
    basic.cardMode = DigitValue(slot[96]);
    basic.mode = slot[98] == '_' ? 0 : DigitValue(slot[98]);
    return basic;
}

void CRegDataRwDlg::OnReadDone(const CCommStatusDlg& session) {
    OpeLogEntry entry = ControlLogEntry("工注読込");
    const std::string stamp = FormatNowCompact();
    ReadOutcome outcome = ReadOutcome::Failed;
    if (session.CommJob.Result != kCommSuccess) {
        ReportFailure(session.CommJob.Result, kReadFailed, true);
    } else {
        // The buttons stay disabled while AdoptRead asks its questions and imports. They are
        // re-enabled below whatever the outcome.
        for (ui::Button* button : {&*read_, &*write_, &*help_, &*cancel_}) {
            button->EnableWindow(false);
        }
        // The records are taken apart here (the flag byte is mended before the import): a copy of the
        // session's.
        auto records = std::make_unique<std::array<regrec::Slot, regrec::kSlots>>(session.CommJob.Records);
        outcome = AdoptRead(regrec::Slots(*records), stamp);
    }
    // Only an adopted read keeps the PcMode the session or Import set.
    if (outcome != ReadOutcome::Adopted && modeBeforeRead_) {
        Settings.PcMode = *modeBeforeRead_;
    }
    modeBeforeRead_.reset();
    // KeptCurrent counts as a good read because the data was received. NotAdded counts as a failed
    // one.
    switch (outcome) {
        case ReadOutcome::Adopted:
        case ReadOutcome::KeptCurrent:
            entry.Result = OpeResultOk;
            break;
        case ReadOutcome::Failed:
        case ReadOutcome::NotAdded:
            entry.Result = OpeResultNg;
            break;
    }
    WriteOperationLog(&entry);
    read_->EnableWindow(true);
    cancel_->EnableWindow(true);
    help_->EnableWindow(true);
    // Write comes back only for a selected terminal and a user with rights. A user without rights
    // leaves it as it was.
    if (CurrentTerminal.TERM_ID.empty()) {
        write_->EnableWindow(false);
    } else if (CurrentUser.USER_KENGEN != 0) {
        write_->EnableWindow(true);
    }
}

CRegDataRwDlg::ReadOutcome CRegDataRwDlg::AdoptRead(regrec::Slots records, const std::string& stamp) {
    const std::optional<ReceivedBasicData> basic = TakeBasicData(records);
    if (!basic) {
        Error("受信データ異常（基本データ未受信)が発生しました。");
        return ReadOutcome::Failed;
    }
    if (basic->termId.empty()) {
        Error("IDが設定されていません");
        return ReadOutcome::Failed;
    }
    // The ID names a database file and a terminal of the list: only one terminal selection could register is
    // taken, before either.
    if (!DbPaths::IsRegistrableTermId(basic->termId)) {
        Error("受信データ異常（ID不正）が発生しました。");
        return ReadOutcome::Failed;
    }
    TERMINFO_REC stored;
    stored.TERM_ID = basic->termId;
    // A count above 0 means the ID is already in M_TERMINFO, and `stored` then holds its row.
    const bool registered = CTermInfoTable().ReadRecord(stored) > 0;
    // A registered terminal whose stored mode differs from the received mode is refused before any
    // question.
    if (registered && stored.TUHO_MODE != basic->mode) {
        Error(text::StrPrintf("受信データの通報動作モードが不一致です。( 受信ID：%s / 受信動作モード：%s )",
                              basic->termId.c_str(), ReceivedModeName(basic->mode))
                  .c_str(),
              "確認");
        return ReadOutcome::Failed;
    }
    const std::string shown =
        text::StrPrintf("\r\n\r\nID:%s(%s)", basic->termId.c_str(), basic->name.c_str());
    bool otherTerminal = true;
    // In local mode with nothing selected, only an unregistered ID asks to be added; a registered
    // one is taken straight away. The current terminal's own ID asks nothing and imports into the
    // open database.
    if (Settings.CommMode == 1 && CurrentTerminal.TERM_ID.empty()) {
        if (!registered && !Ask(("読み取ったIDは、未登録です。追加しますか？" + shown).c_str(), "確認")) {
            return ReadOutcome::NotAdded;
        }
    } else if (basic->termId == CurrentTerminal.TERM_ID) {
        otherTerminal = false;
    } else {
        const std::string question =
            std::string(registered ? "読み取ったIDは、選択中の端末IDと異なります。更新しますか？"
                                   : "読み取ったIDは、選択中の端末IDと異なります。追加しますか？") +
            shown;
        if (!Ask(question.c_str(), "確認")) {
            return ReadOutcome::KeptCurrent;
        }
    }
    const std::optional<TERMINFO_REC> row = Import(*basic, registered, otherTerminal, stamp, records);
    if (!row) {
        return ReadOutcome::Failed;
    }
    Adopt(*basic, *row, stamp);
    return ReadOutcome::Adopted;
}

std::optional<TERMINFO_REC> CRegDataRwDlg::Import(const ReceivedBasicData& basic, bool registered,
                                                  bool otherTerminal, const std::string& stamp,
                                                  regrec::ConstSlots records) {
    // If the import fails, OnReadDone sees Failed and restores the mode from `modeBeforeRead_`.
    if (otherTerminal) {
        // The mode-dependent records are taken in the received terminal's mode.
        Settings.PcMode = static_cast<std::int16_t>(basic.mode);
    }
    // The terminal's M_TERMINFO row as the read leaves it: a new terminal's whole, a registered one's
    // tenant, name and stamps.
    TERMINFO_REC read{};
    read.TERM_ID = basic.termId;
    read.TENANTO_ID = basic.tenantId;
    read.TERM_NAME = basic.name;
    read.TUHO_MODE = basic.mode;
    read.LAST_UPDATE.fill(stamp);
    read.LAST_READDATE = stamp;
    // A registered other terminal has TermConn switched to its own database, and the common update
    // below imports there.
    if (otherTerminal && registered) {
        CDbAccess::DisconnectTermDb();
        if (CDbAccess::ConnectTermDb(basic.termId) == 0) {
            Error("MDBの接続に失敗しました。", "作成");
            ReconnectCurrentTerminal();
            return std::nullopt;
        }
    } else if (otherTerminal) {
        // Registered with the records read, or not at all: nothing of the terminal stays after a failure.
        switch (RegisterReadTerminal(read, records)) {
            case NewTerminalRead::Registered:
                return read;
            case NewTerminalRead::NotCreated:
                Error("MDBの作成に失敗しました。", "作成");
                break;
            case NewTerminalRead::NotImported:
                Error("警備先端末データの更新が失敗しました。");
                break;
        }
        ReconnectCurrentTerminal();
        return std::nullopt;
    }
    // The records and the row together, or neither.
    std::optional<TERMINFO_REC> row = UpdateReadTerminal(read, records);
    if (row) {
        return row;
    }
    Error("警備先端末データの更新が失敗しました。");
    // Only an other-terminal import moved TermConn, so only then is it put back.
    if (otherTerminal) {
        ReconnectCurrentTerminal();
    }
    return std::nullopt;
}

void CRegDataRwDlg::Adopt(const ReceivedBasicData& basic, const TERMINFO_REC& row, const std::string& stamp) {
    CurrentTerminal = row;
    // The first 2 characters and the next 6 are joined by "-". For example, "AB123456" becomes
    // "AB-123456".
    CurrentTermDisplayId =
        text::StrPrintf("%s-%s", basic.termId.substr(0, 2).c_str(), basic.termId.substr(2, 6).c_str());
    CurrentTermName = basic.name;
    CardOpMode = basic.cardMode;
    displayId_->SetWindowText(CurrentTermDisplayId);
    termName_->SetWindowText(CurrentTermName);
    FillGrid();
    if (menu_ != 0) {
        ui::PostMessage(menu_, WM_MENU_REFRESH, 0, 0);
    }
    // The cached list entry is updated to match, so list screens show the new name and stamps.
    if (TERMINFO_REC* entry = FindTermListEntry(basic.termId); entry != nullptr) {
        entry->LAST_UPDATE.fill(stamp);
        entry->LAST_READDATE = stamp;
        entry->TERM_NAME = basic.name;
    }
    // A terminal is now current, so the FTP choice for an unselected read no longer applies.
    ftpCheck_->SetCheck(false);
    ftpCheck_->EnableWindow(false);
    ftpAddress_->ClearAddress();
    ftpAddress_->EnableWindow(false);
    SetCaption();
}

void CRegDataRwDlg::OnWriteDone(const CCommStatusDlg& session) {
    OpeLogEntry entry = ControlLogEntry("工注書込");
    if (session.CommJob.Result != kCommSuccess) {
        ReportFailure(session.CommJob.Result, kWriteFailed, true);
        entry.Result = OpeResultNg;
    } else {
        const std::string stamp = FormatNowCompact();
        // Only the in-memory row gets the stamp; UpdateColumns below stores just that column.
        CurrentTerminal.LAST_WRITEDATE = stamp;
        // The write's stamp alone: a new name or a read that another program stored meanwhile stays.
        CTermInfoTable().UpdateColumns(CurrentTerminal, TermInfoColumns::WriteDate());
        FillGrid();
        // The cached list entry gets the same stamp as the stored row.
        if (TERMINFO_REC* listed = FindTermListEntry(CurrentTerminal.TERM_ID); listed != nullptr) {
            listed->LAST_WRITEDATE = stamp;
        }
    }
    WriteOperationLog(&entry);
}
