// What the pages of list entries (guard destinations, input and output devices, access controllers) share
// around their own save: F2 saves while the page is modified, ESC and the add command save with the close
// mode, and the leave check answers with the box (6 saved, 7 dropped, 2 or -1 stay).
#pragma once

#include <string>

#include "editor/CEditorPage.h"
#include "editor/EditorMessages.h"

class CEntryPage : public CEditorPage {
  public:
    using CEditorPage::CEditorPage;

    int ConfirmLeave() override {
        return ConfirmLeaveByBox([this](int mode) { return Save(mode); });
    }
    LeaveConvention Convention() const override { return LeaveConvention::BoxAnswer; }

    // The page's save: 1 saved (or nothing to save), 0 not saved; `saveMode` as EditorMessages.h.
    virtual int Save(int saveMode) = 0;

  protected:
    bool SaveForClose() override { return Save(kSaveOnClose) == 1; }
    void OnSave() override {
        if (IsModified())
            Save(kSaveByKey);
    }
    // The add command with the page's own save.
    void AddEntry(bool atLimit, const std::string& fullText, unsigned addMessage) {
        CEditorPage::AddEntry(atLimit, fullText, addMessage, [this](int mode) { return Save(mode); });
    }
};
