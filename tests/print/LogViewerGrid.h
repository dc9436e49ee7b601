// The grid a log viewer prints from (nine columns, several rows selectable), on a dialog of its own.
#pragma once

#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Dialog.h"

class LogViewerGrid {
  public:
    explicit LogViewerGrid(int rows) : dlg_(Template()) {
        ready_ = dlg_.Create() && grid_.Attach(dlg_, kGridId);
        grid_.SetColumnCount(9);
        grid_.SetRowCount(rows);
        grid_.SetSelectMode(ui::CSpreadSheet::SelectMode::MultiRow);
    }

    // Whether the dialog and its grid were made.
    bool Ready() const { return ready_; }
    ui::CSpreadSheet& Grid() { return grid_; }

  private:
    static constexpr int kGridId = 1129;
    static ui::DialogTemplate Template() {
        ui::DialogTemplate t;
        t.cx = 400;
        t.cy = 200;
        t.controls = {{kGridId, ui::ControlKind::Grid, "", 5, 5, 390, 190, 0}};
        return t;
    }

    ui::Dialog dlg_;
    ui::CSpreadSheet grid_;
    bool ready_ = false;
};
