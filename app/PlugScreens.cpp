#include "app/PlugScreens.h"

#include "app/TermScreens.h"
#include "editor/CRegEditorDlg.h"
#include "print/CPrintTermDlg.h"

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
}
