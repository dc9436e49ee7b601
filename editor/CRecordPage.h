// The pages that edit one terminal's single-row settings (weekly schedule, special days, simple entry/exit,
// LAN and mail) share one way of working, kept here once: the rows are read when the page is made and kept as
// the stored copy; the page is changed when what its controls give back differs from that copy; every save
// checks first, then asks, writes its rows in one transaction and stamps its items; the leave check runs on
// every departure from the node and answers 1 (leave) or 0 (stay).
//
// Where a read fails the page says so and offers no save at all (its fields stay locked), so a record that
// was never read cannot overwrite the stored one. Where a write fails the page says so, stamps nothing and
// stays changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/CEditorPage.h"

// What does not depend on the page's records.
class CRecordPageBase : public CEditorPage {
  public:
    struct Texts {
        const char* readFailed;   // the box after a failed read (caption "読込")
        const char* writeFailed;  // the box after a failed write (caption "更新")
    };

    CRecordPageBase(ui::DialogTemplate pageTemplate, int helpNumber, int printKind, std::vector<int> items,
                    Texts texts);

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    bool AsksOnEveryLeave() const override { return true; }
    int ConfirmLeave() override;
    bool IsModified() const override;
    // Tab on the ESC button goes to the first field and Shift+Tab there back to the button; Enter away from
    // the buttons moves as Tab does.
    bool PreTranslateMessage(const ui::KeyMessage& message) override;

    bool WasRead() const { return read_; }

  protected:
    // Lists, masks and limits; runs once, before the first read.
    virtual void SetupControls() = 0;
    // Into the stored copy; false on a database error.
    virtual bool ReadStored() = 0;
    virtual void FillControls() = 0;
    // The working copy from the controls, starting from the stored copy; the check's code, 0 when good.
    virtual int Collect() = 0;
    // Whether the working copy differs from the stored copy in what the page edits.
    virtual bool Differs() const = 0;
    // The page's check message of a code; the default shows nothing.
    virtual void ShowCheckError(int /*code*/) {}
    // Writes the working copy's rows; false when a write failed. Runs inside one transaction.
    virtual bool WriteWorking() = 0;
    // The stored copy := the working copy.
    virtual void AcceptWorking() = 0;
    // Every editable control disabled (view-only user, or rows that could not be read).
    virtual void DisableEditing() = 0;
    // After the property-name static was refreshed on a showing.
    virtual void RefreshHeader() {}
    // The header statics of property ID and name, where a page has them elsewhere than 1295 and 1296.
    void SetFirstField(int id) { firstField_ = id; }
    // Tab, or Enter away from the four buttons.
    static bool MovesAsTab(const ui::KeyMessage& message);
    void SetHeaderIds(int idStatic, int nameStatic) {
        idStatic_ = idStatic;
        nameStatic_ = nameStatic;
    }

    void OnSave() override;
    bool SaveForClose() override;
    void OnPrint() override;

  private:
    // Check, write in one transaction; on success the stored copy follows. The caller has asked already.
    bool CheckAndWrite();
    bool Editable() const { return read_ && !IsViewOnly(); }

    std::vector<int> items_;
    Texts texts_;
    int printKind_;
    int idStatic_;
    int nameStatic_;
    int firstField_ = 0;
    bool read_ = false;
};

// Runs `writes` in one transaction on the current terminal's database: all of them commit or none.
bool WriteAllOrNothing(const std::function<bool()>& writes);
