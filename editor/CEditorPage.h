// What every page of the registration editor shares: the context the editor hands it, the modified flag and
// the fill guard that keeps loading from counting as an edit, the function keys, the print and help actions,
// the view-only rule, and the ways a page is left or closed.
//
// The view-only rule holds here, where every save of a page is asked for: a view-only user (authority 0) is
// never asked to save and never saves, whatever the page holds. F2 does nothing, ESC closes at once, the
// editor's tree and an add command leave the page without its leave check, and printing never asks for a
// save first.
//
// The editor makes a new page object (and window) each time it shows a page, so a page always loads its data
// afresh; it keeps no state between showings.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/ui/Dialog.h"

struct KEIBISAKI_REC;
struct PrintRequest;

// How the editor reads a page's leave check (ConfirmLeave).
enum class LeaveConvention {
    StayOrLeave,  // 0 stay (and -1 for the device configuration), anything else leave
    BoxAnswer,    // 6 saved, 7 dropped (a new entry goes away), 2 or -1 stay
};

class CEditorPage : public ui::Dialog {
  public:
    // `helpNumber`: the page's help page; `printKind`: its report, -1 when it prints nothing.
    CEditorPage(ui::DialogTemplate pageTemplate, int helpNumber, int printKind);

    // Context the editor sets before the page is created.
    ui::Window* EditorWnd = nullptr;
    int GuardCount = 0;
    KEIBISAKI_REC* GuardRecord = nullptr;  // the guard-destination page's cache record
    int EntryNumber = 0;                   // 0: a new entry that is not saved yet
    int PageCardOpMode = 0;

    // The leave check and its convention; the editor asks it only where NeedsLeaveCheck says so.
    // The default is the stay-or-leave check: 1 when not modified; otherwise the save question: Yes saves
    // (0 when that fails), No drops the changes (1), Cancel stays (0).
    virtual int ConfirmLeave();
    virtual LeaveConvention Convention() const { return LeaveConvention::StayOrLeave; }
    virtual bool AsksOnEveryLeave() const { return false; }
    virtual bool IsModified() const { return modified_; }
    // Whether leaving the page runs its leave check: never for a view-only user, who leaves at once;
    // otherwise while the page is modified, or always where the page asks on every leave.
    bool NeedsLeaveCheck() const;

    // ESC, the ESC button and the editor's ESC: a view-only user's page closes at once; otherwise the page's
    // close question (ConfirmClose) decides whether it ends, and the editor closes with it.
    void OnCancel() final;

  protected:
    // ESC's question; true when the page may close. The default: while modified the save question: Yes
    // saves (false when that fails), No drops the changes, Cancel stays.
    virtual bool ConfirmClose();
    // The page's save for ESC and the leave question; true when saved (or nothing needed saving).
    virtual bool SaveForClose() = 0;
    // The F2 action.
    virtual void OnSave() = 0;
    // The leave check's Cancel: the page shows where the operator was (a grid's focus mark, say).
    virtual void OnLeaveCancelled() {}
    // Whether F9 asks for a save first instead of printing; the default: while the page is modified.
    virtual bool PrintNeedsSave() const { return IsModified(); }
    // Fills the print request fields beyond kind and terminal and prints; the default prints the request
    // with the current terminal's ID, name and tenant.
    virtual void OnPrint();
    // A request for the page's report on the current terminal: its kind, and the terminal's ID, name and
    // tenant.
    PrintRequest TerminalPrintRequest() const;
    // One line of the operation log: the current user's registration work on the current terminal.
    void Log(const char* detail, std::uint16_t result) const;

    // What the pages of list entries (guard destinations, devices, controllers) share; `save(saveMode)` is
    // the page's save, 1 when saved.
    // The leave check that answers with the box: the save question; Yes saves (6, or -1 when the save
    // failed), No drops the changes (7), Cancel stays (2).
    int ConfirmLeaveByBox(const std::function<int(int)>& save);
    // The add command: at the limit `fullText` and nothing else; otherwise, where leaving needs the leave
    // check, the save question first (Cancel, or Yes with a failed save, stops it); then `addMessage` to the
    // editor.
    void AddEntry(bool atLimit, const std::string& fullText, unsigned addMessage,
                  const std::function<int(int)>& save);

    void SetModified(bool modified) { modified_ = modified; }
    // Adds to the key table: a right button press is swallowed (no context menu) while one of `grids` edits a
    // cell, and with `whileFocused` also while it has the focus. After the page's own SetKeys.
    void HoldRightButton(std::initializer_list<int> grids, bool whileFocused);
    // Marks the page modified, but not while it fills its own controls.
    void Changed();
    static bool IsViewOnly();
    // Statics 1295 and 1296 from the current terminal.
    void ShowTerminalHeader();
    void PostToEditor(unsigned message, ui::WParam wParam = 0, ui::LParam lParam = 0) const;
    // The page ends and the editor closes.
    void ClosePage();
    int HelpNumber() const { return helpNumber_; }

  private:
    void OnHelp();
    void OnPrintKey();

    int helpNumber_;
    int printKind_;
    bool modified_ = false;
};
