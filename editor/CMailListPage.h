// The special-data mail list: up to 20 mail addresses of the terminal and, for each, the events of the
// special-data event list that are mailed there (the terminal's M_TOKMAIL rows, one per mail number).
#pragma once

#include <array>
#include <string>

#include "db/tables/SpecialDataEvents.h"
#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"

class CMailListPage : public CEditorPage {
  public:
    enum : int { IDC_GRID = 1131 };
    static constexpr int kEntries = 20;
    static constexpr int kEvents = static_cast<int>(kSpecialDataEventCount);

    // One mail number: its address (40 blanks when empty) and a flag per event column.
    struct Entry {
        std::string address;
        std::array<int, kSpecialDataEventCount> flags{};
        bool operator==(const Entry&) const = default;
    };
    using Entries = std::array<Entry, kEntries>;

    CMailListPage();

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;

    const Entries& Loaded() const { return loaded_; }

  protected:
    bool SaveForClose() override;
    void OnSave() override;
    void OnLeaveCancelled() override;

  private:
    enum class Check { Ok, NoAddress, Refused };
    // 5 in terminal modes 2 and 3, else 20.
    static int RowsInUse();
    void SetupGrid();
    void LoadMailList();
    void FillGrid();
    void RestrictRows();
    Check Validate();
    // The question for ticked events without an address; true on Yes.
    bool SaveWithoutAddress();
    bool SaveMailList();
    void OnEditText(int col, int row);

    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
    Entries loaded_{};
    Entries edited_{};
};
