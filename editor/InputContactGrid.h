// The input-contact grid the contact pages share (the transmitter's own inputs, an input expansion device's
// inputs): one row per sensor with its name, area, form, detection time, kind, report destinations, mail
// destinations, non-activity time, two alarm outputs and signal codes, and how a row maps to its
// INPUTDEV_REC; the items and their meanings are ContactRules'.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct INPUTDEV_REC;

namespace ui {
class CSpreadSheet;
class Window;
}  // namespace ui

namespace editor {

// Columns of the input grid.
struct InputColumns {
    enum : int {
        kName = 1,
        kArea = 2,
        kForm = 3,
        kDetect = 4,
        kKind = 5,
        kRecovery = 6,
        kDestA = 7,
        kEndForm = 11,
        kOnce = 12,
        kTalk = 13,
        kMail1 = 14,
        kNonActivity = 34,
        kOut1Device = 35,
        kOut2Device = 38,
        kSignalOn = 41,
        kSignalOff = 42,
        kSensorId = 43,
        kInputColumns = 43,
    };
};

// What a page shows of a row beside the columns every row has.
struct InputRowView {
    int mailColumns = 20;      // the mail destinations filled from the row (the rest keep what they show)
    bool showSignals = false;  // the signal-code cells show the stored codes
    bool trimSignals = false;  // ... trimmed, "___" or "__" when nothing is left
};

// Columns, headings, widths and lists of a grid of `rows` inputs: `areas` items in the area list and
// `channels` (after a blank) in the alarm-output channel lists.
void SetupInputGrid(ui::CSpreadSheet& grid, int rows, int areas, int channels);
// The signal-code columns: open on every row when `editable` (and the user may change them), else emptied
// and locked.
void PrepareSignalColumns(ui::CSpreadSheet& grid, bool editable, bool viewOnly);
// The alarm-output device lists of rows 1 to `rows`.
void SetAlarmDeviceLists(ui::CSpreadSheet& grid, int rows, const std::vector<std::string>& items);
// The area list of rows 1 to `rows`: "01" to `areas`.
void SetAreaLists(ui::CSpreadSheet& grid, int rows, int areas);

// Shows a sensor in its row.
void FillInputRow(ui::CSpreadSheet& grid, int row, const INPUTDEV_REC& rec, const InputRowView& view);
// The row's columns into `rec`: the name (24 "_" when empty), lists by item, boxes, alarm outputs and the
// signal codes (the cells when `signalsEditable`, else none: "___", "___", "__"); the keys, the answer
// output and the stamps stay as they are.
void ReadInputRow(const ui::CSpreadSheet& grid, int row, INPUTDEV_REC& rec, bool signalsEditable);

// The alarm-output check of rows 1 to `rows`: at the first fault its box (owned by `owner`) and that row's
// name cell made active; true when every row is good.
bool CheckAlarmOutputs(const ui::Window& owner, ui::CSpreadSheet& grid, int rows);

// The grid's events on the page: any change of a row reports `rowChanged(row)`; typing in a signal-code cell
// keeps only what may stand there, and leaving one puts it in its stored form while `signalsEditable()`.
void MapInputGridEvents(ui::Window& page, int gridId, int rows, std::function<void(int row)> rowChanged,
                        std::function<bool()> signalsEditable);

}  // namespace editor
