/*
 * Registers a sample terminal of a given mode in the host's folder, makes it current, and returns
 * an editor dialog that selects the tree node of one page when it opens. The node members are read
 * in OnInitDialog, after CRegEditorDlg::OnInitDialog has run. The sample rows for the unlock-PIN
 * page are written before the editor is returned, so the page reads them when it opens.
 */
#include "gallery/SampleEditor.h"

#include <filesystem>

#include "core/AppState.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "editor/CRegEditorDlg.h"
#include "editor/EditorPages.h"
#include "gallery/SampleHost.h"

namespace gallery {

namespace {

class SampleEditor : public CRegEditorDlg {
  public:
    explicit SampleEditor(int pageNumber) : pageNumber_(pageNumber) {}
    // The base set-up runs first, and a failure there is passed on without selecting anything.
    bool OnInitDialog() override {
        if (!CRegEditorDlg::OnInitDialog())
            return false;
        const ui::TreeItem node = NodeOf(pageNumber_);
        // A zero item is taken to mean there is no node, and the tree then keeps the selection the
        // base made.
        if (node != 0)
            Tree().SelectItem(node);
        return true;
    }

  private:
    // Where the tree holds several nodes of a kind (guard destinations, expansion devices,
    // controllers), the first one is chosen. Any page that is not listed opens at TermNode.
    ui::TreeItem NodeOf(int pageNumber) const {
        switch (pageNumber) {
            case page::GuardDest:
                return GuardNodes[0];
            case page::SharedArea:
                return SharedAreaNode;
            case page::InputExp:
                return InputNodes[0];
            case page::OutputExp:
                return OutputNodes[0];
            case page::AccessCtrl:
                return CtrlNodes[0].access;
            case page::TermContact:
                return ContactNode;
            case page::UnlockPinSelect:
                return CtrlNodes[0].unlockPin;
            case page::ReportDest:
                // ReportDest and MailList take the second and third system nodes, not the first.
                return SystemNodes[1];
            case page::MailList:
                return SystemNodes[2];
            case page::DisarmPin:
                return DisarmPinNode;
            case page::Group:
                return GroupNode;
            case page::Schedule:
                return ScheduleNode;
            case page::CardReg:
                return CardNode;
            case page::SpecialDay:
                return SpecialDayNode;
            case page::EntryExit:
                return EntryExitNode;
            case page::Lan:
                return LanMailNode;
            default:
                return TermNode;
        }
    }
    int pageNumber_;
};

}  // namespace

std::unique_ptr<ui::Dialog> MakeEditorAt(SampleHost& host, int mode, int pageNumber) {
    // The MDB subfolder is made before CreateTerminalDatabase runs, because the terminal database
    // goes below the host's folder.
    std::filesystem::create_directories(host.Folder() / "MDB");
    AllocateTermLists();
    TERMINFO_REC rec;
    rec.TERM_ID = "AB123456";
    rec.TENANTO_ID = "0001";
    rec.TERM_NAME = "サンプル第一ビル　東館　中央監視センター";
    rec.TUHO_MODE = mode;
    // Any result other than 1 counts as a failure, and the gallery then gets no screen.
    if (CTermInfoTable().CreateTerminalDatabase(rec) != 1)
        return nullptr;
    CurrentTerminal = rec;
    CurrentTermDisplayId = "AB-123456";
    CurrentTermName = rec.TERM_NAME;
    // The program-wide PC mode is kept at the same number as the terminal's TUHO_MODE.
    Settings.PcMode = static_cast<decltype(Settings.PcMode)>(mode);
    // Only the unlock-PIN page gets these rows. They are written through TermConn right after the
    // terminal database is created.
    if (pageNumber == page::UnlockPinSelect) {
        // One access controller, and a few named PIN entries of which two open it.
        TermConn->Execute("UPDATE M_TERMCONSTRUCT SET CARDREADER1_UMU = 1");
        TermConn->Execute("UPDATE M_KAIJYOANSHO SET NAME = '管理人' WHERE ERIA_NO = 1");
        TermConn->Execute("UPDATE M_KAIJYOANSHO SET NAME = '清掃', DEVICE1 = 1 WHERE ERIA_NO = 2");
        TermConn->Execute("UPDATE M_KAIJYOANSHO SET NAME = '夜間警備員', DEVICE1 = 1 WHERE ERIA_NO = 30");
    }
    return std::make_unique<SampleEditor>(pageNumber);
}

}  // namespace gallery
