// The report destinations A to E of the terminal (telephone number, sub-address, and for A to C the
// communication method and the periodic-report mode, columns of its M_KIHON row) and the special data of the
// line: which contact destinations each event reports to and how the report ends (M_TOKKAISEN), and the
// output contact it drives (M_TOKUTEI_OUT).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"

class CReportDestPage : public CEditorPage {
  public:
    enum : int { IDC_DEST_GRID = 1129, IDC_SPECIAL_GRID = 1130 };
    static constexpr int kDestinations = 5;
    static constexpr int kRows = 29;          // the 28 events and the line-break row
    static constexpr int kTestRow = 17;       // the event TEST
    static constexpr int kLineBreakRow = 18;  // "断線／断線復旧", stored as TEST's output destination
    static constexpr unsigned kMethodTimer = 1;

    struct Destination {
        std::string telno;    // 24 "_" when there is none
        std::string subaddr;  // 12 blanks when there is none
        int method = 0;       // A to C only
        int periodic = 0;     // A to C only
        bool operator==(const Destination&) const = default;
    };
    struct SpecialRow {
        std::string stem;
        std::string pattern = "0000";  // destinations Ａ, Ｂ, Ｃ, Ｅ
        int end = 0;
        bool hasOutput = false;
        std::string output = "_____";  // device code (3) and channel (2)
        bool operator==(const SpecialRow&) const = default;
    };
    struct Data {
        std::array<Destination, kDestinations> destinations;
        std::array<SpecialRow, kRows> rows;
        bool operator==(const Data&) const = default;
    };
    struct OutputDevice {
        std::string display;
        std::string code;
    };

    CReportDestPage();

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnTimer(unsigned id) override;

    const Data& Loaded() const { return loaded_; }
    const std::vector<OutputDevice>& Devices() const { return devices_; }

  protected:
    bool SaveForClose() override;
    void OnSave() override;
    void OnPrint() override;
    void OnLeaveCancelled() override;

  private:
    enum class Check { Ok, BadDestination, BadRow };
    void SetupGrids();
    void LoadData();
    void LoadDeviceList();
    void ShowData();
    void SetDeviceItems(int row);
    void FillDestinationGrid();
    void FillSpecialGrid();
    Check Validate();
    bool ValidateDestinations();
    bool ValidateSpecialRows();
    // The question before a save; true on Yes.
    bool AskSave(bool fromKey);
    bool SaveAll();
    void OnDestEditText(int col, int row);

    ui::Bound<ui::CSpreadSheet> dests_{*this, IDC_DEST_GRID};
    ui::Bound<ui::CSpreadSheet> special_{*this, IDC_SPECIAL_GRID};
    Data loaded_{};
    Data edited_{};
    std::vector<OutputDevice> devices_;
    int lineKind_ = 0;
    bool methodReset_ = false;
    bool aEmpty_ = false;
    bool anyEntry_ = false;
    int errorCol_ = 0;
    int errorRow_ = 0;
    int lastGrid_ = 1;
};
