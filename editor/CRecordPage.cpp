/*
 * Drives the shared read, fill, collect, compare and write cycle through the pure virtual hooks.
 * OnInitDialog reads once and keeps the result in read_, and together with the view-only flag this
 * gates every save path through Editable. IsModified, OnSave and ConfirmLeave each call Collect to
 * rebuild the working copy before they compare or write. CheckAndWrite runs WriteWorking inside
 * WriteAllOrNothing and calls AcceptWorking only after a commit.
 */
#include "editor/CRecordPage.h"

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TableTransaction.h"
#include "db/TermList.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

CRecordPageBase::CRecordPageBase(ui::DialogTemplate pageTemplate, int helpNumber, int printKind,
                                 std::vector<int> items, Texts texts)
    : CEditorPage(std::move(pageTemplate), helpNumber, printKind),
      items_(std::move(items)),
      texts_(texts),
      printKind_(printKind),
      idStatic_(ids::IDC_TERM_ID),
      nameStatic_(ids::IDC_TERM_NAME) {}

bool CRecordPageBase::OnInitDialog() {
    const ui::FillGuard fill(*this);
    SetDlgItemText(idStatic_, CurrentTermDisplayId);
    SetDlgItemText(nameStatic_, CurrentTermName);
    SetupControls();
    // The controls are filled even after a failed read, and the box comes after the fill.
    read_ = ReadStored();
    FillControls();
    if (!read_)
        ui::MessageBox(this, texts_.readFailed, "読込", ui::mb::Ok | ui::mb::IconError);
    // A failed read locks the page just as view-only does, so nothing unread can be saved.
    if (!Editable()) {
        DisableEditing();
        EnableDlgItem(ids::IDC_SAVE, false);
    }
    return false;
}

void CRecordPageBase::OnShowWindow(bool show) {
    if (!show)
        return;
    SetDlgItemText(nameStatic_, CurrentTermName);
    RefreshHeader();
}

bool CRecordPageBase::MovesAsTab(const ui::KeyMessage& message) {
    const int focus = message.focusId;
    const bool onButton =
        focus == ids::IDC_SAVE || focus == ids::IDC_PRINT || focus == ids::IDC_HELP || focus == ui::IDCANCEL;
    return message.key == ui::Key::Tab || (message.key == ui::Key::Enter && !onButton);
}

bool CRecordPageBase::PreTranslateMessage(const ui::KeyMessage& message) {
    const int focus = message.focusId;
    // A page that never set a first field (firstField_ 0) gets no wrapping and falls through to
    // the base handling.
    if (MovesAsTab(message) && firstField_ != 0) {
        if (focus == ui::IDCANCEL && !message.shift) {
            GotoDlgCtrl(firstField_);
            return true;
        }
        if (focus == firstField_ && message.shift) {
            GotoDlgCtrl(ui::IDCANCEL);
            return true;
        }
    }
    return CEditorPage::PreTranslateMessage(message);
}

bool CRecordPageBase::IsModified() const {
    if (!Editable())
        return false;
    // Collecting only rebuilds the working copy from the controls; what the page shows stays as it is.
    auto& self = const_cast<CRecordPageBase&>(*this);
    self.Collect();
    return Differs();
}

bool CRecordPageBase::CheckAndWrite() {
    if (const int code = Collect(); code != 0) {
        ShowCheckError(code);
        return false;
    }
    if (!WriteAllOrNothing([this] { return WriteWorking(); })) {
        ui::MessageBox(this, texts_.writeFailed, "更新", ui::mb::Ok | ui::mb::IconError);
        return false;
    }
    AcceptWorking();
    return true;
}

void CRecordPageBase::OnSave() {
    if (!Editable())
        return;
    // The check comes first: a stored value that breaks a rule is shown even when nothing changed.
    if (const int code = Collect(); code != 0) {
        ShowCheckError(code);
        return;
    }
    // A page that passes the check but is unchanged writes nothing and asks nothing.
    if (!Differs())
        return;
    if (ui::MessageBox(this, "更新します、よろしいですか？", "保存",
                       ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES)
        return;
    if (!CheckAndWrite())
        return;
    // Items are stamped only after a committed write, once for each item the page was given.
    for (const int item : items_)
        SetItemUpdateDate(item, CurrentTerminal.TERM_ID);
}

bool CRecordPageBase::SaveForClose() {
    // The close path neither asks nor stamps the items.
    return CheckAndWrite();
}

int CRecordPageBase::ConfirmLeave() {
    if (!IsModified())
        return 1;
    // Yes writes and leaves unless the write fails. No leaves with the edits discarded. Any other
    // answer stays.
    switch (ConfirmSaveChanges(this)) {
        case ui::IDYES:
            if (!CheckAndWrite())
                return 0;
            break;
        case ui::IDNO:
            break;
        default:
            return 0;
    }
    const ui::FillGuard fill(*this);
    // The controls are refilled from the stored copy. After Yes that copy holds the written
    // values, and after No the unsaved edits on screen are dropped.
    FillControls();
    return 1;
}

void CRecordPageBase::OnPrint() {
    PrintRequest req;
    req.PRINT_KIND = printKind_;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    req.TUHO_MODE = CurrentTerminal.TUHO_MODE;
    PrintByKind(this, req);
}

bool WriteAllOrNothing(const std::function<bool()>& writes) {
    try {
        TableTransaction transaction(*TermConn);
        // Commit is reached only when every write returned true. A false result or an sql::Error
        // leaves without committing and returns false.
        if (!writes())
            return false;
        transaction.Commit();
        return true;
    } catch (const sql::Error&) {
        return false;
    }
}
