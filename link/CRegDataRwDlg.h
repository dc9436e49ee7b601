// Screen 7 "登録データ読込/書込": reads a terminal's whole registration data into its terminal database (F7)
// or writes the database into the terminal (F8), each in one session, and shows when each of the 19 setting
// items was last edited, read and written. A read decides which terminal the received data belongs to: the
// current one, another registered one, or a new one it registers; nothing of the program's state changes
// until the operator agreed and the import stood.
#pragma once

#include "core/ControlIds.h"
#include "db/TermInfoRec.h"
#include "db/tables/CAddressTable.h"
#include "link/CTermOperationDlg.h"
#include "link/CommJob.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/IpAddress.h"
#include "platform/ui/Label.h"
#include "regdata/RegRecord.h"

#include <cstdint>
#include <optional>
#include <string>

// The fields of a received basic-data record (key "1000") that decide where a read goes.
struct ReceivedBasicData {
    std::string termId;    // "_" removed; empty when the record carries none
    std::string tenantId;  // as received, 4 characters
    std::string name;      // blanks trimmed
    int cardMode = 0;      // card operation mode digit (a non-digit counts 0)
    int mode = 0;          // notification mode digit, "_" counting 0
};

class CRegDataRwDlg : public CTermOperationDlg {
  public:
    static constexpr int kTemplateId = 141;
    static constexpr int kScreenNo = 7;
    static constexpr int kItemRows = 19;

    static constexpr int IDC_READ = 10;
    static constexpr int IDC_WRITE = 11;
    static constexpr int IDC_HELP = ids::IDC_HELP;
    static constexpr int IDC_GRID = 1040;
    static constexpr int IDC_FTP_CHECK = 1292;
    static constexpr int IDC_FTP_ADDRESS = 1293;
    static constexpr int IDC_USER = ids::IDC_LOGIN_USER;
    static constexpr int IDC_DISPLAY_ID = ids::IDC_TERM_ID;
    static constexpr int IDC_TERM_NAME = ids::IDC_TERM_NAME;

    explicit CRegDataRwDlg(ui::Window* parent = nullptr);

    // The per-terminal menu: told by WM_MENU_REFRESH when a read changed the current terminal.
    void SetMenuWindow(const ui::Window* menu);

    bool OnInitDialog() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void OnOK() override {}
    void OnRead();
    void OnWrite();
    void OnFtpCheck();
    void FillGrid();

    // The basic-data record among the received records, its flag byte at 100 made "0" unless it is "0" or
    // "1"; nothing when no slot carries key "1000".
    static std::optional<ReceivedBasicData> TakeBasicData(regrec::Slots records);

  private:
    // NotAdded: No to adding a terminal that is not registered (none selected), logged as a failed read;
    // KeptCurrent: No to taking another terminal's data, logged as a read that ended well.
    enum class ReadOutcome { Adopted, Failed, NotAdded, KeptCurrent };

    void OnExecute() override { OnWrite(); }
    void OnSessionDone(const CCommStatusDlg& session) override;
    void OnReadDone(const CCommStatusDlg& session);
    void OnWriteDone(const CCommStatusDlg& session);
    // Steps of a successful read session: where the data goes, the operator's agreement, the import, and
    // the received terminal made current.
    ReadOutcome AdoptRead(regrec::Slots records, const std::string& stamp);
    // Imports into the open terminal database, or (`otherTerminal`) into the received terminal's, which is
    // registered first when it is not, together with the terminal's M_TERMINFO row: the row as committed.
    // A failure (shown) leaves both as they were and puts TermConn back on the current terminal.
    std::optional<TERMINFO_REC> Import(const ReceivedBasicData& basic, bool registered, bool otherTerminal,
                                       const std::string& stamp, regrec::ConstSlots records);
    // The received terminal, its row committed as `row`, made current.
    void Adopt(const ReceivedBasicData& basic, const TERMINFO_REC& row, const std::string& stamp);
    void SetupGrid();
    void SetCaption();
    // The LAN address of control 1293 into the job's FTP fields; false after the message.
    bool FillFtpTarget(CommJobData& job);
    void ShowStoredAddress();
    bool LanMode() const;
    void Error(const char* text, const char* caption = "エラー");

    ui::WindowHandle menu_ = 0;
    ADDRESS_REC address_;
    // The terminal mode before the read that is running set its own; put back unless the read is adopted.
    std::optional<std::int16_t> modeBeforeRead_;

    ui::Bound<ui::Label> user_{*this, IDC_USER};
    ui::Bound<ui::Label> displayId_{*this, IDC_DISPLAY_ID};
    ui::Bound<ui::Label> termName_{*this, IDC_TERM_NAME};
    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
    ui::Bound<ui::Button> ftpCheck_{*this, IDC_FTP_CHECK};
    ui::Bound<ui::IpAddress> ftpAddress_{*this, IDC_FTP_ADDRESS};
    ui::Bound<ui::Button> read_{*this, IDC_READ};
    ui::Bound<ui::Button> write_{*this, IDC_WRITE};
    ui::Bound<ui::Button> help_{*this, IDC_HELP};
    ui::Bound<ui::Button> cancel_{*this, ui::IDCANCEL};
};
