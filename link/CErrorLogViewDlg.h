// Screen 33 "ログ表示": reads the log the selected terminal keeps of its calls, registrations and controls
// and errors (operation 10) and lists the entries of the kind chosen; F2 saves every entry as
// "<display ID>_ERROR.CSV", F9 prints the selected rows.
#pragma once

#include "link/CLogViewDlg.h"
#include "link/LogPages.h"
#include "platform/ui/ComboBox.h"

#include <functional>

class CErrorLogViewDlg : public CLogViewDlg {
  public:
    static constexpr int kTemplateId = 228;
    static constexpr int kScreenNo = 33;
    static constexpr int IDC_HIDDEN_OK = 1;
    static constexpr int IDC_KIND = 1208;
    static constexpr int IDC_GRID = 1176;

    // What F9 hands the selected rows and the chosen kind's index to (the log report).
    using Printer = std::function<void(const ui::Window& owner, int kind, const ui::CSpreadSheet& grid)>;

    explicit CErrorLogViewDlg(ui::Window* parent = nullptr, Printer printer = {});

    void OnOK() override {}
    void OnKindSelected();

    const std::vector<ErrorLogEntry>& Entries() const { return entries_; }

  private:
    void InitList() override;
    void OnReadDone(const CommJobData& job) override;
    std::vector<CsvLine> CsvLines() const override;
    void PrintSelected() override;
    void FillGrid();

    Printer printer_;
    std::vector<ErrorLogEntry> entries_;
    ui::Bound<ui::ComboBox> kind_{*this, IDC_KIND};
};
