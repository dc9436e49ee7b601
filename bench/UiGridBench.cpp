// Filling a 1000 x 70 grid cell by cell, as the log viewers and the card search fill theirs, against filling
// a plain Qt table model of the same size.
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScreenTest.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <QStandardItemModel>
#include <QTableView>
#include <string>

namespace {

constexpr int kRows = 1000;
constexpr int kCols = 70;

// One grid control, id 1184, nearly filling a visible dialog. BM_GridFill attaches to it by that
// id.
ui::DialogTemplate GridTemplate() {
    ui::DialogTemplate t;
    t.cx = 400;
    t.cy = 250;
    t.style = ui::dialog_style::Visible;
    t.controls = {{1184, ui::ControlKind::Grid, "", 5, 5, 390, 240, 0}};
    return t;
}

void BM_GridFill(benchmark::State& state) {
    ui::test::TestApp();
    ui::Dialog dlg(GridTemplate());
    dlg.Create();
    ui::CSpreadSheet grid;
    grid.Attach(dlg, 1184);
    grid.SetColumnCount(kCols);
    for (auto _ : state) {
        // Shrinking to 0 first drops the previous iteration's cells, so each pass fills fresh
        // rows.
        grid.SetRowCount(0);
        grid.SetRowCount(kRows);
        // Rows and columns are 1-based here. Example: r = 3, c = 7 gives "307".
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kCols; ++c)
                grid.SetCellText(c, r, std::to_string(r * 100 + c));
        }
        // Called inside the timed loop in both benchmarks, so whatever it processes counts for
        // both alike.
        ui::test::RunFor(0);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

void BM_QtTableFill(benchmark::State& state) {
    ui::test::TestApp();
    QStandardItemModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(800, 500);
    view.show();
    for (auto _ : state) {
        // clear() removes columns as well, so both counts are set again on every pass.
        model.clear();
        model.setColumnCount(kCols);
        model.setRowCount(kRows);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                // Indices are 0-based, and the +1s give the same text as the grid: r = 2, c = 6
                // gives "307".
                model.setItem(r, c, new QStandardItem(QString::number((r + 1) * 100 + c + 1)));
            }
        }
        ui::test::RunFor(0);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_QtTableFill)->Unit(benchmark::kMillisecond);

// Pairs the grid benchmark with the plain Qt one under one label, by name, at static
// initialisation.
const bool registered = [] {
    RatioReporter::AddPair(
        {"grid fill 1000x70: CSpreadSheet / plain Qt table", "BM_GridFill", "BM_QtTableFill"});
    return true;
}();

}  // namespace
