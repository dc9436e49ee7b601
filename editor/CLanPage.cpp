/*
 * Edits the LAN, FTP and mail settings of the current terminal through a dialog laid out in code
 * by LanTemplate. ReadStored loads the address, entry/exit and mail rows into stored_, and
 * FillControls shows them. Collect copies stored_ into working_, overwrites it from the controls
 * and returns a check code; Differs, ShowCheckError, WriteWorking and DisableEditing are the
 * CRecordPageBase hooks over that pair. Combo indices are stored as record values. Digit filters
 * put on the address fields in SetupControls are detached in DestroyWindow before the base class
 * destroys the window.
 */
#include "editor/CLanPage.h"

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/TermList.h"
#include "editor/GridLook.h"
#include "platform/text/Text.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/IpAddress.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintRequest.h"

namespace {

using P = CLanPage;
constexpr int kHelpNumber = 38;
// Registration items "ＩＰアドレス設定" (the address row), "簡易入退設定" (the FTP destinations of the
// entry/exit row, which the entry/exit page stamps too) and "メール設定".
constexpr int kItemIpAddress = 14;
constexpr int kItemEntryExit = 17;
constexpr int kItemMail = 18;

// The address controls whose fields take only 0-255 (the gateway's do not).
constexpr int kFilteredAddresses[] = {P::IDC_OWN_IP,      P::IDC_OWN_MASK,    P::IDC_KEI_PR_ADRS,
                                      P::IDC_KEI_SC_ADRS, P::IDC_LAN_PR_ADRS, P::IDC_LAN_SC_ADRS,
                                      P::IDC_DNS};

// A combo id with its item texts in order; an item's index is the value the record holds, so
// reordering items changes the stored meaning.
struct ComboItems {
    int id;
    std::vector<const char*> items;
};

// Built once on first use and returned by reference, so SetupControls reads the same lists each
// time.
const std::vector<ComboItems>& Combos() {
    static const std::vector<ComboItems> combos{
        {P::IDC_DHCP, {"ＯＦＦ", "ＯＮ"}},
        {P::IDC_KEI_PR_RCVTIME, {"５秒", "１５秒", "３０秒"}},
        {P::IDC_KEI_SC_RCVTIME, {"５秒", "１５秒", "３０秒"}},
        {P::IDC_MAIL_UMU, {"なし", "あり"}},
        {P::IDC_SMTP_AUTH, {"なし", "あり"}},
    };
    return combos;
}

// Controls with id -1 are captions and frames that no code looks up. The label helper moves text
// down 1 and makes it 12 high, beside the 14-high edit and address fields of the same row.
ui::DialogTemplate LanTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 234;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, text, x, y, cx, cy, style});
    };
    auto label = [&add](const char* text, int x, int y, int cx) {
        add(-1, ControlKind::Label, text, x, y + 1, cx, 12, st::CenterV);
    };
    auto ip = [&add](int id, int x, int y) { add(id, ControlKind::IpAddress, "", x, y, 72, 14); };
    auto combo = [&add](int id, int x, int y, int cx) { add(id, ControlKind::ComboBox, "", x, y, cx, 80); };
    auto edit = [&add](int id, int x, int y, int cx, unsigned style = 0) {
        add(id, ControlKind::Edit, "", x, y, cx, 14, style);
    };
    label("物件ＩＤ", 6, 5, 40);
    add(ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV);
    label("物件名称", 126, 5, 40);
    add(ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV);

    add(-1, ControlKind::GroupBox, "自己設定", 4, 24, 170, 82);
    label("ＤＨＣＰ", 10, 36, 84);
    combo(P::IDC_DHCP, 96, 36, 72);
    label("自己ＩＰアドレス", 10, 52, 84);
    ip(P::IDC_OWN_IP, 96, 52);
    label("自己サブネットマスク", 10, 68, 84);
    ip(P::IDC_OWN_MASK, 96, 68);
    label("自己ゲートウェイ", 10, 84, 84);
    ip(P::IDC_OWN_GATEWAY, 96, 84);

    add(-1, ControlKind::GroupBox, "ＩＰ警報通報設定", 178, 24, 236, 82);
    add(-1, ControlKind::Label, "プライマリ", 262, 36, 72, 12, st::Center | st::CenterV);
    add(-1, ControlKind::Label, "セカンダリ", 338, 36, 72, 12, st::Center | st::CenterV);
    label("受信機ＩＰアドレス", 184, 52, 76);
    ip(P::IDC_KEI_PR_ADRS, 262, 52);
    ip(P::IDC_KEI_SC_ADRS, 338, 52);
    label("受信機ポート番号", 184, 68, 76);
    edit(P::IDC_KEI_PR_PORT, 262, 68, 40);
    edit(P::IDC_KEI_SC_PORT, 338, 68, 40);
    label("応答間隔", 184, 84, 76);
    combo(P::IDC_KEI_PR_RCVTIME, 262, 84, 60);
    combo(P::IDC_KEI_SC_RCVTIME, 338, 84, 60);

    add(-1, ControlKind::GroupBox, "ＦＴＰ転送設定", 4, 110, 410, 66);
    add(-1, ControlKind::Label, "プライマリ", 106, 122, 72, 12, st::Center | st::CenterV);
    add(-1, ControlKind::Label, "セカンダリ", 182, 122, 72, 12, st::Center | st::CenterV);
    label("ＦＴＰ転送ＩＰアドレス", 10, 138, 94);
    ip(P::IDC_LAN_PR_ADRS, 106, 138);
    ip(P::IDC_LAN_SC_ADRS, 182, 138);
    label("ＦＴＰ転送ポート", 10, 156, 94);
    edit(P::IDC_LAN_PR_PORT, 106, 156, 40);
    edit(P::IDC_LAN_SC_PORT, 182, 156, 40);
    label("ＦＴＰ転送ログイン名", 260, 138, 84);
    edit(P::IDC_LAN_LOGIN, 346, 138, 62);
    label("ＦＴＰ転送パスワード", 260, 156, 84);
    // The Password style hides the FTP password while it is typed; Collect still reads it with
    // GetWindowText.
    edit(P::IDC_LAN_PASSWORD, 346, 156, 62, st::Password);

    add(-1, ControlKind::GroupBox, "メール設定", 4, 180, 410, 202);
    label("メール機能有無", 10, 192, 100);
    combo(P::IDC_MAIL_UMU, 112, 192, 60);
    label("ＤＮＳサーバアドレス", 10, 208, 100);
    ip(P::IDC_DNS, 112, 208);
    label("自己メールアドレス", 10, 224, 100);
    edit(P::IDC_MY_MAIL, 112, 224, 240);
    label("ＳＭＴＰ認証", 10, 240, 100);
    combo(P::IDC_SMTP_AUTH, 112, 240, 60);
    label("DIGEST-MD5認証文字列", 10, 256, 100);
    edit(P::IDC_DIGEST, 112, 256, 240);
    // Only the grid's position is set here; its columns, rows, headers and cell kinds come from
    // InitMailServerGrid.
    add(P::IDC_SERVERS, ControlKind::Grid, "", 10, 278, 398, 52);

    add(ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18);
    add(ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 80, 388, 70, 18);
    add(ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18);
    add(ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18);
    return t;
}

// The cast relies on the template having made a combo box at `id`; every caller passes a combo id
// from LanTemplate.
ui::ComboBox& Combo(const ui::Window& w, int id) {
    return *dynamic_cast<ui::ComboBox*>(w.GetDlgItem(id));
}

ui::IpAddress& Address(const ui::Window& w, int id) {
    return *dynamic_cast<ui::IpAddress*>(w.GetDlgItem(id));
}

void SetAddress(const ui::Window& w, int id, const std::array<std::uint8_t, 4>& b) {
    Address(w, id).SetAddress(b[0], b[1], b[2], b[3]);
}

// The address into `bytes`; false when a field is empty.
bool GetAddress(const ui::Window& w, int id, std::array<std::uint8_t, 4>& bytes) {
    return Address(w, id).GetAddress(bytes) == 4;
}

int Selection(const ui::Window& w, int id) {
    // A negative selection becomes 0, so a combo with nothing chosen saves its first item's value.
    return std::max(0, Combo(w, id).GetCurSel());
}

// The leading decimal number of a port cell, or -1 when it cannot be a port (more than five digits).
int PortNumber(const std::string& text) {
    // The port cell's text is first cut by CutPortText. For example, "99999" keeps five digits and
    // gives 99999, which Collect then rejects as above 65535. Six or more digits give -1 without
    // calling AtoI.
    const std::string digits = editor::CutPortText(text);
    // Text starting with '.' yields 0, as empty text does.
    if (!digits.empty() && digits.front() == '.')
        return 0;
    if (digits.size() > 5)
        return -1;
    return digits.empty() ? 0 : text::AtoI(digits);
}

}  // namespace

// The base class gets the template, help number, print kind, the three registration items this
// page stamps, and its load and update failure texts.
CLanPage::CLanPage()
    : CRecordPageBase(LanTemplate(), kHelpNumber, PrintKind::LanMail,
                      {kItemIpAddress, kItemEntryExit, kItemMail},
                      {"ＩＰアドレス・メール設定の読込みに失敗しました。",
                       "ＩＰアドレス・メール設定の更新に失敗しました。"}) {
    SetFirstField(IDC_DHCP);
    // The handlers re-run the enable rules on each selection change, so the own address fields and
    // the digest string follow their switches.
    MapCommand(IDC_DHCP, ui::Notify::SelChange, [this] { EnableOwnAddress(); });
    MapCommand(IDC_SMTP_AUTH, ui::Notify::SelChange, [this] { EnableDigest(); });
    MapGridEvent(IDC_SERVERS, ui::GridEvent::CellChanged,
                 [this](ui::GridEventArgs& e) { OnGridCellChange(e.col, e.row); });
}

// Only the loading direction attaches the edit wrappers. Collect reads the controls directly, so
// saving has nothing to exchange.
void CLanPage::DoDataExchange(bool saving) {
    if (saving)
        return;
    keiPrPort_.Attach(*this, IDC_KEI_PR_PORT);
    keiScPort_.Attach(*this, IDC_KEI_SC_PORT);
    lanPrPort_.Attach(*this, IDC_LAN_PR_PORT);
    lanScPort_.Attach(*this, IDC_LAN_SC_PORT);
    login_.Attach(*this, IDC_LAN_LOGIN);
    password_.Attach(*this, IDC_LAN_PASSWORD);
    myMail_.Attach(*this, IDC_MY_MAIL);
    digest_.Attach(*this, IDC_DIGEST);
}

void CLanPage::SetupControls() {
    for (const ComboItems& c : Combos())
        for (const char* item : c.items)
            Combo(*this, c.id).AddString(item);
    // The port edits take 0 to 65535, the range of the 16-bit record fields they fill.
    for (CNumEdit* port : {&keiPrPort_, &keiScPort_, &lanPrPort_, &lanScPort_})
        port->SetRange(0, 65535, false);
    // The character set is ASCII 0x21 to 0x7E: printable characters with the space left out.
    std::string printable;
    for (char c = 0x21; c <= 0x7E; ++c)
        printable += c;
    login_.SetCharSet(static_cast<int>(NYUTAI_REC::LAN_TEXT_LEN), printable);
    password_.SetCharSet(static_cast<int>(NYUTAI_REC::LAN_TEXT_LEN), printable);
    myMail_.SetCharSet(static_cast<int>(MAIL_REC::TEXT_LEN), printable);
    digest_.SetCharSet(static_cast<int>(MAIL_REC::TEXT_LEN), printable);
    // The seven controls times four fields fill exactly the 28 entries of addressFields_. Adding a
    // control here needs the array grown too.
    std::size_t field = 0;
    for (const int id : kFilteredAddresses)
        for (int f = 0; f < 4; ++f)
            addressFields_[field++].AttachTo(Address(*this, id).FieldWidget(f), this, 0);
    InitMailServerGrid();
}

// Row 0 and column 0 are headers. Row 1 is the receiving server and row 2 the sending server. Each
// SetMaxTextLength and cell-kind call acts on the column and row selected just before it.
void CLanPage::InitMailServerGrid() {
    ui::CSpreadSheet& grid = *servers_;
    editor::StandardGridLook(grid);
    grid.SetColumnCount(5);
    grid.SetRowCount(2);
    grid.SetColumnWidth(0, 9.0);
    grid.SetColumnWidth(kColName, 24.0);
    grid.SetColumnWidth(kColPort, 8.0);
    grid.SetColumnWidth(kColPop, 10.0);
    grid.SetColumnWidth(kColAccount, 16.0);
    grid.SetColumnWidth(kColPassword, 16.0);
    grid.SetRowHeight(0, 22.0);
    grid.SetCellText(kColName, 0, "名称");
    grid.SetCellText(kColPort, 0, "ﾎﾟｰﾄ\n番号");
    grid.SetCellText(kColPop, 0, "POP before\nSMTP認証");
    grid.SetCellText(kColAccount, 0, "アカウント");
    grid.SetCellText(kColPassword, 0, "パスワード");
    grid.SetCellText(0, 1, "受信ｻｰﾊﾞ");
    grid.SetCellText(0, 2, "送信ｻｰﾊﾞ");
    for (const int col : {kColName, kColAccount, kColPassword}) {
        grid.SelectColumn(col);
        grid.SelectRow(-1);
        grid.SetMaxTextLength(static_cast<int>(MAIL_REC::TEXT_LEN));
    }
    grid.SelectColumn(kColPort);
    grid.SelectRow(-1);
    grid.SetMaxTextLength(5);
    grid.SelectColumn(kColPop);
    // Only the receiving row offers the POP before SMTP list. The sending row's cell is locked,
    // and Collect reads POP from row 1 alone.
    grid.SelectRow(1);
    grid.SetCellKind(ui::CellKind::List);
    grid.SetListItems("なし\tあり");
    grid.SelectRow(2);
    grid.SetLocked(true);
}

// stored_ is cleared first, so a failed read leaves blank records rather than another terminal's
// values. All three reads run even when an earlier one fails.
bool CLanPage::ReadStored() {
    stored_ = editor::LanRecords{};
    // TERM_ID is the key each read looks up by, so it is set on all three records before reading.
    stored_.address.TERM_ID = stored_.nyutai.TERM_ID = stored_.mail.TERM_ID = CurrentTerminal.TERM_ID;
    const bool address = CAddressTable().ReadRecord(&stored_.address) == 1;
    const bool nyutai = CNyutaiTable().ReadRecord(&stored_.nyutai) == 1;
    // A terminal without a mail row is no failed read: the page shows the cleared record and a save adds
    // the row.
    const bool mail = CMailTable().ReadRecordIfAny(&stored_.mail) == 1;
    return address && nyutai && mail;
}

// Combo indices come straight from the record fields. A POP value shows "あり" only when it is
// exactly 1; any other value shows "なし".
void CLanPage::FillControls() {
    const ADDRESS_REC& a = stored_.address;
    const NYUTAI_REC& n = stored_.nyutai;
    const MAIL_REC& m = stored_.mail;
    Combo(*this, IDC_DHCP).SetCurSel(a.DHCP_UMU);
    SetAddress(*this, IDC_OWN_IP, a.IPADDRESS);
    SetAddress(*this, IDC_OWN_MASK, a.SUBMASK);
    SetAddress(*this, IDC_OWN_GATEWAY, a.GATEWAY);
    SetAddress(*this, IDC_KEI_PR_ADRS, a.KEI_PR_ADRS);
    SetAddress(*this, IDC_KEI_SC_ADRS, a.KEI_SC_ADRS);
    keiPrPort_.SetValue(a.KEI_PR_PORT);
    keiScPort_.SetValue(a.KEI_SC_PORT);
    Combo(*this, IDC_KEI_PR_RCVTIME).SetCurSel(a.KEI_PR_RCVTIME);
    Combo(*this, IDC_KEI_SC_RCVTIME).SetCurSel(a.KEI_SC_RCVTIME);
    SetAddress(*this, IDC_LAN_PR_ADRS, n.LAN_PR_ADRS);
    SetAddress(*this, IDC_LAN_SC_ADRS, n.LAN_SC_ADRS);
    lanPrPort_.SetValue(n.LAN_PR_PORT);
    lanScPort_.SetValue(n.LAN_SC_PORT);
    login_.SetWindowText(n.LAN_LOGINNAME);
    password_.SetWindowText(n.LAN_PASSWORD);
    Combo(*this, IDC_MAIL_UMU).SetCurSel(m.MAIL_UMU);
    SetAddress(*this, IDC_DNS, m.DNSADDRESS);
    myMail_.SetWindowText(m.MYMAILADDRESS);
    Combo(*this, IDC_SMTP_AUTH).SetCurSel(m.SMTP_LOGIN);
    digest_.SetWindowText(m.DIGEST_STR);
    ui::CSpreadSheet& grid = *servers_;
    grid.SetCellText(kColName, 1, m.RCVSRV_NAME);
    grid.SetCellText(kColPort, 1, std::to_string(m.RCVSRV_PORTNO));
    grid.SetCellText(kColPop, 1, m.POP_BEFORE_SMTP == 1 ? "あり" : "なし");
    grid.SetCellText(kColAccount, 1, m.RCVSRV_ACCOUNT);
    grid.SetCellText(kColPassword, 1, m.RCVSRV_PASSWORD);
    grid.SetCellText(kColName, 2, m.SNDSRV_NAME);
    grid.SetCellText(kColPort, 2, std::to_string(m.SNDSRV_PORTNO));
    grid.SetCellText(kColAccount, 2, m.SNDSRV_ACCOUNT);
    grid.SetCellText(kColPassword, 2, m.SNDSRV_PASSWORD);
    // Run after the fill so the enabled state matches the values just loaded.
    EnableOwnAddress();
    EnableDigest();
}

void CLanPage::EnableOwnAddress() {
    // Index 0 is DHCP "ＯＦＦ". Only then are the own IP, mask and gateway editable. Collect still
    // checks them when DHCP is on.
    const bool fixed = Combo(*this, IDC_DHCP).GetCurSel() == 0;
    for (const int id : {IDC_OWN_IP, IDC_OWN_MASK, IDC_OWN_GATEWAY})
        EnableDlgItem(id, fixed);
}

void CLanPage::EnableDigest() {
    // The digest string is editable only when SMTP authentication is "あり".
    EnableDlgItem(IDC_DIGEST, Combo(*this, IDC_SMTP_AUTH).GetCurSel() > 0);
}

void CLanPage::OnGridCellChange(int col, int row) {
    // Row 0 holds the headers and is never filtered.
    if (row < 1)
        return;
    ui::CSpreadSheet& grid = *servers_;
    const std::string typed = grid.GetCellText(col, row);
    std::string kept = typed;
    if (col == kColName || col == kColAccount || col == kColPassword)
        kept = editor::CutToPrintable(typed);
    else if (col == kColPort)
        kept = editor::CutPortText(typed);
    // The cell is written back only when filtering changed it, so clean input is left as typed.
    if (kept != typed)
        grid.SetCellText(col, row, kept);
}

// Starting from stored_ keeps every field the page does not show, TERM_ID included, at its stored
// value.
int CLanPage::Collect() {
    working_ = stored_;
    ADDRESS_REC& a = working_.address;
    NYUTAI_REC& n = working_.nyutai;
    MAIL_REC& m = working_.mail;
    // Every check runs, whatever the switches say; the last one that fails is the one reported.
    int code = 0;
    const auto address = [&](int id, std::array<std::uint8_t, 4>& bytes, int failure) {
        if (!GetAddress(*this, id, bytes))
            code = failure;
    };
    emptyPort_ = false;
    // An empty port edit gives a negative value. The record then gets 65535, and emptyPort_ makes
    // Differs report a change even when 65535 equals the stored port.
    const auto port = [&](const CNumEdit& edit, std::uint16_t& value, int failure) {
        const int v = edit.GetValue();
        value = static_cast<std::uint16_t>(v < 0 ? 65535 : v);
        if (v < 0) {
            emptyPort_ = true;
            code = failure;
        }
    };
    a.DHCP_UMU = Selection(*this, IDC_DHCP);
    // Codes 101 to 112 follow the controls in screen order. For example, an empty own IP (101)
    // together with an empty DNS address (112) reports 112.
    address(IDC_OWN_IP, a.IPADDRESS, 101);
    address(IDC_OWN_MASK, a.SUBMASK, 102);
    address(IDC_OWN_GATEWAY, a.GATEWAY, 103);
    address(IDC_KEI_PR_ADRS, a.KEI_PR_ADRS, 104);
    address(IDC_KEI_SC_ADRS, a.KEI_SC_ADRS, 105);
    port(keiPrPort_, a.KEI_PR_PORT, 106);
    port(keiScPort_, a.KEI_SC_PORT, 107);
    a.KEI_PR_RCVTIME = Selection(*this, IDC_KEI_PR_RCVTIME);
    a.KEI_SC_RCVTIME = Selection(*this, IDC_KEI_SC_RCVTIME);
    address(IDC_LAN_PR_ADRS, n.LAN_PR_ADRS, 108);
    address(IDC_LAN_SC_ADRS, n.LAN_SC_ADRS, 109);
    port(lanPrPort_, n.LAN_PR_PORT, 110);
    port(lanScPort_, n.LAN_SC_PORT, 111);
    n.LAN_LOGINNAME = text::Cp932Truncate(login_.GetWindowText(), NYUTAI_REC::LAN_TEXT_LEN);
    n.LAN_PASSWORD = text::Cp932Truncate(password_.GetWindowText(), NYUTAI_REC::LAN_TEXT_LEN);
    m.MAIL_UMU = static_cast<std::uint8_t>(Selection(*this, IDC_MAIL_UMU));
    address(IDC_DNS, m.DNSADDRESS, 112);
    m.MYMAILADDRESS = text::Cp932Truncate(myMail_.GetWindowText(), MAIL_REC::TEXT_LEN);
    const auto smtp = static_cast<std::uint8_t>(Selection(*this, IDC_SMTP_AUTH));
    // One selection sets all four SMTP flags alike; stored values that differ from each other are
    // made equal on the next save.
    m.SMTP_LOGIN = m.SMTP_PLAIN = m.SMTP_CRAM = m.SMTP_DIGEST = smtp;
    m.DIGEST_STR = text::Cp932Truncate(digest_.GetWindowText(), MAIL_REC::TEXT_LEN);
    ui::CSpreadSheet& grid = *servers_;
    // A cell still being typed in counts with what it shows.
    grid.SetEditing(false);
    m.RCVSRV_NAME = grid.GetCellText(kColName, 1);
    m.SNDSRV_NAME = grid.GetCellText(kColName, 2);
    m.RCVSRV_ACCOUNT = grid.GetCellText(kColAccount, 1);
    m.SNDSRV_ACCOUNT = grid.GetCellText(kColAccount, 2);
    m.RCVSRV_PASSWORD = grid.GetCellText(kColPassword, 1);
    m.SNDSRV_PASSWORD = grid.GetCellText(kColPassword, 2);
    // The send row has no POP cell, so this one value covers both servers.
    m.POP_BEFORE_SMTP = grid.GetCellText(kColPop, 1) == "あり" ? 1 : 0;
    const int rcvPort = PortNumber(grid.GetCellText(kColPort, 1));
    const int sndPort = PortNumber(grid.GetCellText(kColPort, 2));
    m.RCVSRV_PORTNO = rcvPort;
    m.SNDSRV_PORTNO = sndPort;
    // Both range checks are needed: -1 marks too many digits, and five digits can still exceed
    // 65535.
    if (rcvPort < 0 || rcvPort > 65535)
        code = editor::kRcvPortBad;
    if (sndPort < 0 || sndPort > 65535)
        code = editor::kSndPortBad;
    // A server name goes to the terminal as a host to resolve: what cannot be one is refused.
    if (!editor::IsHostName(m.RCVSRV_NAME))
        code = editor::kRcvHostBad;
    if (!editor::IsHostName(m.SNDSRV_NAME))
        code = editor::kSndHostBad;
    return code;
}

bool CLanPage::Differs() const {
    // The comparison runs on working_ as Collect last filled it.
    return emptyPort_ || editor::LanDiffers(working_, stored_);
}

void CLanPage::ShowCheckError(int code) {
    // A code with no text shows no message box.
    if (const char* text = editor::LanCheckText(code))
        ui::MessageBox(this, text, "更新", ui::mb::Ok | ui::mb::IconError);
}

// The writes run in order and stop at the first one that fails. The entry/exit row is written
// through WriteLanPart rather than WriteRecord.
bool CLanPage::WriteWorking() {
    return CAddressTable().WriteRecord(&working_.address) == 1 &&
           CNyutaiTable().WriteLanPart(&working_.nyutai) == 1 &&
           CMailTable().WriteRecord(&working_.mail) == 1;
}

void CLanPage::DisableEditing() {
    // Every input is disabled, including those the DHCP and SMTP switches had left enabled, and
    // the server grid is locked.
    for (const int id : {IDC_DHCP,        IDC_KEI_PR_RCVTIME, IDC_KEI_SC_RCVTIME, IDC_MAIL_UMU,
                         IDC_SMTP_AUTH,   IDC_OWN_IP,         IDC_OWN_MASK,       IDC_OWN_GATEWAY,
                         IDC_KEI_PR_ADRS, IDC_KEI_SC_ADRS,    IDC_LAN_PR_ADRS,    IDC_LAN_SC_ADRS,
                         IDC_DNS,         IDC_KEI_PR_PORT,    IDC_KEI_SC_PORT,    IDC_LAN_PR_PORT,
                         IDC_LAN_SC_PORT, IDC_LAN_LOGIN,      IDC_LAN_PASSWORD,   IDC_MY_MAIL,
                         IDC_DIGEST})
        EnableDlgItem(id, false);
    editor::LockWholeGrid(*servers_);
}

// Undoes the AttachTo calls of SetupControls on all 28 field filters.
void CLanPage::ReleaseAddressFields() {
    for (CDigitEdit& field : addressFields_)
        field.Detach();
}

void CLanPage::DestroyWindow() {
    // Detaching comes before the base DestroyWindow, while the address controls' field widgets
    // still exist.
    ReleaseAddressFields();
    CRecordPageBase::DestroyWindow();
}
