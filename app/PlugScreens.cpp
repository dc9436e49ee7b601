#include "app/PlugScreens.h"

#include "app/TermScreens.h"
#include "editor/CRegEditorDlg.h"
#include "link/CAlarmHistoryViewDlg.h"
#include "link/CControlOutputDlg.h"
#include "link/CErrorLogViewDlg.h"
#include "link/CSensorBlockDlg.h"
#include "print/CPrintTermDlg.h"
#include "print/Fillers.h"

namespace {

// Runs screen T modally with no parent, as every screen of the menu is run.
template <class T>
TermScreenOpener Modal() {
    return [](ui::Window&) {
        T dlg;
        dlg.DoModal();
    };
}

}  // namespace

void PlugInTermScreens() {
    SetTermScreen(TermScreen::RegEditor, Modal<CRegEditorDlg>());
    SetTermScreen(TermScreen::PrintTerminals, Modal<CPrintTermDlg>());
    SetTermScreen(TermScreen::ControlOutput, Modal<CControlOutputDlg>());
    SetTermScreen(TermScreen::SensorBlock, Modal<CSensorBlockDlg>());
    // The viewers print their selected rows through the reports of print/, which they cannot reach
    // themselves.
    SetTermScreen(TermScreen::AlarmHistory, [](ui::Window&) {
        CAlarmHistoryViewDlg dlg(nullptr, PrintAlarmHistoryRows);
        dlg.DoModal();
    });
    SetTermScreen(TermScreen::ErrorLog, [](ui::Window&) {
        CErrorLogViewDlg dlg(nullptr, PrintErrorLogRows);
        dlg.DoModal();
    });
}
