// One input expansion device of the terminal: its 30 contact inputs (M_INPUTDEV rows "I01"-"I10"), its 6
// contact outputs (M_OUTPUTDEV rows of the same device), and its flag and kind in the device configuration;
// it also adds and deletes devices.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "db/TermConstructRec.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CEntryPage.h"
#include "editor/InputContactGrid.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"

class CInputExpPage : public CEntryPage, public editor::InputColumns {
  public:
    enum : int { IDC_KIND = 1208, IDC_INPUTS = 1134, IDC_OUTPUTS = 1133, IDC_DELETE = 1024, IDC_ADD = 1023 };
    static constexpr int kInputs = static_cast<int>(CInputDevTable::kDeviceChannels);
    static constexpr int kOutputs = static_cast<int>(COutputDevTable::kInputDevContacts);

    CInputExpPage();

    bool OnInitDialog() override;
    bool IsModified() const override { return inputsModified_ || outputsModified_; }

    // 1 saved or nothing to save, 0 not saved; `saveMode` as EditorMessages.h.
    int Save(int saveMode) override;

  protected:
    void OnPrint() override;

  private:
    // Reads the device's rows (placed by channel) and the configuration; false when a read failed.
    bool Load();
    // Load, then the kind list, both grids and the buttons.
    void FillControls();
    void EnableEditing(bool enable);
    void OnAdd();
    void OnDelete();
    // `rows` (nullptr when done, else its failure; `step` names what a database error failed), then the
    // flag and kind of device `n` in the configuration and the terminal's item stamp (M_TERMINFO attached),
    // all in one transaction; nullptr when committed, and the page's configuration and the terminal take
    // them. `n` is read once `rows` has run: a new device takes its number there.
    const char* InOneTransaction(const int& n, std::uint8_t present, std::uint8_t kind,
                                 const std::string& stamp,
                                 const std::function<const char*(const char*& step)>& rows);
    // The flagged input and output rows of device `n`.
    const char* WriteRows(int n, bool isNew, const std::string& stamp, const char*& step);
    bool SignalsEditable() const;
    bool SmallTerminal() const;
    void ClearFlags();

    ui::Bound<ui::ComboBox> kind_{*this, IDC_KIND};
    ui::Bound<ui::CSpreadSheet> inputs_{*this, IDC_INPUTS};
    ui::Bound<ui::CSpreadSheet> outputs_{*this, IDC_OUTPUTS};
    std::array<INPUTDEV_REC, CInputDevTable::kDeviceChannels> inputSlots_{};
    std::array<OUTPUTDEV_REC, COutputDevTable::kInputDevContacts> outputSlots_{};
    std::array<bool, CInputDevTable::kDeviceChannels> inputRowModified_{};
    std::array<bool, COutputDevTable::kInputDevContacts> outputRowModified_{};
    TERMCONSTRUCT_REC config_;
    bool inputsModified_ = false;
    bool outputsModified_ = false;
};
