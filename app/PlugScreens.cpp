#include "app/PlugScreens.h"

#include "app/TermScreens.h"
#include "cards/CCardSearchDlg.h"
#include "editor/CRegEditorDlg.h"
#include "link/CAlarmHistoryViewDlg.h"
#include "link/CControlOutputDlg.h"
#include "link/CErrorLogViewDlg.h"
#include "link/CForcedStartDlg.h"
#include "link/CRegDataRwDlg.h"
#include "link/CSensorBlockDlg.h"
#include "link/CTimeSetDlg.h"
#include "print/CPrintTermDlg.h"
#include "print/CardSearchReports.h"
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
    // The menu hands itself over: a read that changes the current terminal tells it (WM_MENU_REFRESH).
    SetTermScreen(TermScreen::RegReadWrite, [](ui::Window& caller) {
        CRegDataRwDlg dlg;
        dlg.SetMenuWindow(&caller);
        dlg.DoModal();
    });
    SetTermScreen(TermScreen::ForcedStart, Modal<CForcedStartDlg>());
    SetTermScreen(TermScreen::TimeSet, Modal<CTimeSetDlg>());
    SetTermScreen(TermScreen::PrintTerminals, Modal<CPrintTermDlg>());
    SetTermScreen(TermScreen::ControlOutput, Modal<CControlOutputDlg>());
    SetTermScreen(TermScreen::SensorBlock, Modal<CSensorBlockDlg>());
    // The viewers and the card search print through the reports of print/, which they cannot reach
    // themselves.
    SetTermScreen(TermScreen::AlarmHistory, [](ui::Window&) {
        CAlarmHistoryViewDlg dlg(nullptr, PrintAlarmHistoryRows);
        dlg.DoModal();
    });
    SetTermScreen(TermScreen::ErrorLog, [](ui::Window&) {
        CErrorLogViewDlg dlg(nullptr, PrintErrorLogRows);
        dlg.DoModal();
    });
    SetTermScreen(TermScreen::CardSearch, [](ui::Window&) {
        CCardSearchDlg dlg(nullptr, PrintCardSearch);
        dlg.DoModal();
    });
}
