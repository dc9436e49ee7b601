// Screen 11 "発報履歴表示": reads the alarm history of the selected terminal (operation 8) and lists its
// events with their event texts; F2 saves the list as "<display ID>_RIREKI.CSV", F9 prints the selected rows.
#pragma once

#include "link/CLogViewDlg.h"
#include "link/LogPages.h"

#include <functional>

class CAlarmHistoryViewDlg : public CLogViewDlg {
  public:
    static constexpr int kTemplateId = 158;
    static constexpr int kScreenNo = 11;
    static constexpr int IDC_GRID = 1037;

    // What F9 hands the selected rows to (the history report).
    using Printer = std::function<void(const ui::Window& owner, const ui::CSpreadSheet& grid)>;

    explicit CAlarmHistoryViewDlg(ui::Window* parent = nullptr, Printer printer = {});

    // The entries of the last successful read, empty ones included.
    const std::vector<HistoryEntry>& Entries() const { return entries_; }

  private:
    void InitList() override;
    void OnReadDone(const CommJobData& job) override;
    std::vector<CsvLine> CsvLines() const override;
    void PrintSelected() override;
    void FillGrid();

    Printer printer_;
    std::vector<HistoryEntry> entries_;
};
