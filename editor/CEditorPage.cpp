/*
 * Gives every editor page its function keys, its save, print and help commands, and its modified
 * flag. It also provides the shared leave, close and add flows that run a page's save through
 * SaveForClose or a save callback. Changed ignores edits made while the page fills itself. The
 * view-only check gates the save command, the close question and the print question.
 */
#include "editor/CEditorPage.h"

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/HelpPage.h"
#include "core/OperationLog.h"
#include "db/TermList.h"
#include "editor/EditorMessages.h"
#include "editor/EntryLimit.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

CEditorPage::CEditorPage(ui::DialogTemplate pageTemplate, int helpNumber, int printKind)
    : ui::Dialog(std::move(pageTemplate)), helpNumber_(helpNumber), printKind_(printKind) {
    using namespace ui::key_flag;
    // F2 and F9 act only while their buttons are enabled. Enter goes to the focused button.
    SetKeys({{ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow},
             {ui::Key::F9, ids::IDC_PRINT, IfEnabled | Swallow},
             {ui::Key::F12, ids::IDC_HELP, Swallow},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
    // F2 reaches this command too, so a view-only user never saves through it.
    MapCommand(ids::IDC_SAVE, ui::Notify::Clicked, [this] {
        if (!IsViewOnly())
            OnSave();
    });
    MapCommand(ids::IDC_PRINT, ui::Notify::Clicked, [this] { OnPrintKey(); });
    MapCommand(ids::IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
}

bool CEditorPage::NeedsLeaveCheck() const {
    return !IsViewOnly() && (AsksOnEveryLeave() || IsModified());
}

int CEditorPage::ConfirmLeave() {
    if (!IsModified())
        return 1;
    switch (ConfirmSaveChanges(this)) {
        case ui::IDYES:
            // A failed save keeps the page open and keeps it modified.
            if (!SaveForClose())
                return 0;
            SetModified(false);
            return 1;
        case ui::IDNO:
            SetModified(false);
            return 1;
        default:
            OnLeaveCancelled();
            return 0;
    }
}

int CEditorPage::ConfirmLeaveByBox(const std::function<int(int)>& save) {
    switch (ConfirmSaveChanges(this)) {
        case ui::IDYES:
            // Yes runs the save in leave mode and answers -1 when it does not return 1. Any answer
            // other than Yes or No means stay.
            return save(kSaveOnLeave) == 1 ? ui::IDYES : -1;
        case ui::IDNO:
            SetModified(false);
            return ui::IDNO;
        default:
            return ui::IDCANCEL;
    }
}

void CEditorPage::AddEntry(bool atLimit, const std::string& fullText, unsigned addMessage,
                           const std::function<int(int)>& save) {
    if (atLimit) {
        editor::LimitBox(this, fullText);
        return;
    }
    if (NeedsLeaveCheck()) {
        const int answer = ConfirmSaveChanges(this);
        // Cancel, or Yes followed by a failed save, keeps the page open without posting the add
        // message.
        if (answer == ui::IDCANCEL || (answer == ui::IDYES && save(kSaveOnClose) != 1))
            return;
    }
    PostToEditor(addMessage);
}

void CEditorPage::OnCancel() {
    // A view-only user is never asked and closes at once.
    if (!IsViewOnly() && !ConfirmClose())
        return;
    // The flag is cleared before closing, so nothing later sees the page as modified.
    SetModified(false);
    ClosePage();
}

bool CEditorPage::ConfirmClose() {
    if (!IsModified())
        return true;
    const int answer = ConfirmSaveChanges(this);
    if (answer == ui::IDCANCEL)
        return false;
    // No closes without saving. Yes closes only when SaveForClose succeeds.
    return answer != ui::IDYES || SaveForClose();
}

void CEditorPage::ClosePage() {
    if (IsModal())
        EndDialog(ui::IDCANCEL);
    else
        ShowWindow(false);
    // Posted whether the page ended as a modal dialog or was only hidden.
    PostToEditor(WM_PAGE_CLOSE);
}

void CEditorPage::OnPrintKey() {
    // A view-only user prints without being asked to save.
    if (!IsViewOnly() && PrintNeedsSave()) {
        ui::MessageBox(this, "データを保存してから印刷を実行してください。", "印刷",
                       ui::mb::Ok | ui::mb::IconQuestion);
        return;
    }
    OnPrint();
}

void CEditorPage::OnPrint() {
    // A negative report kind, such as -1, prints nothing.
    if (printKind_ < 0)
        return;
    PrintByKind(this, TerminalPrintRequest());
}

PrintRequest CEditorPage::TerminalPrintRequest() const {
    PrintRequest req;
    req.PRINT_KIND = printKind_;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    return req;
}

void CEditorPage::Log(const char* detail, std::uint16_t result) const {
    const OpeLogEntry entry{CurrentTerminal.TERM_ID, OpeTerminalRegistration, detail, result,
                            CurrentUser.USER_NAME};
    WriteOperationLog(&entry);
}

void CEditorPage::OnHelp() {
    OpenHelpPage(this, helpNumber_);
}

void CEditorPage::HoldRightButton(std::initializer_list<int> grids, bool whileFocused) {
    using namespace ui::key_flag;
    // Appends to the current key table, so it must follow the page's own SetKeys, which would
    // otherwise replace these entries.
    ui::KeyTable keys = Keys();
    for (const int grid : grids)
        keys.push_back(
            {ui::Key::RightButton, grid, whileFocused ? WhileEditing | WhileFocused : WhileEditing});
    SetKeys(std::move(keys));
}

void CEditorPage::Changed() {
    if (!IsFilling())
        modified_ = true;
}

bool CEditorPage::IsViewOnly() {
    return CurrentUser.USER_KENGEN == 0;
}

void CEditorPage::ShowTerminalHeader() {
    SetDlgItemText(ids::IDC_TERM_ID, CurrentTermDisplayId);
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
}

void CEditorPage::PostToEditor(unsigned message, ui::WParam wParam, ui::LParam lParam) const {
    // With no editor window set, the message is dropped.
    if (EditorWnd != nullptr)
        EditorWnd->PostMessage(message, wParam, lParam);
}
