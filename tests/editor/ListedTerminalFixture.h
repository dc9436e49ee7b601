// A terminal of mode 3, which has every registration item, listed as start-up lists it from a management
// database of the complete schema, for the tests of what a page's save writes into the terminal's list row;
// and the edits those tests make on a page.
#pragma once

#include <cstdint>
#include <string>

#include "EditorFixture.h"
#include "editor/CEditorPage.h"
#include "platform/ui/ComboBox.h"

class ListedTerminalFixture : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        schemaState_ = DbSchemaState;
        DbSchemaState = kSchemaComplete;
        MakeRegisteredTerminal(3);
        Exec("UPDATE M_KIHON SET CARD_OPEMODE = 1, TELNO = '0312345678'");
        AllocateTermLists();
        LoadList();
    }
    void TearDown() override {
        FreeTermLists();
        DbSchemaState = schemaState_;
        EditorFixture::TearDown();
    }

    // The list as start-up loads it.
    static void LoadList() {
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
        ASSERT_EQ(TermCount, 1);
    }

  public:
    // Edits for the case tables. Another entry of a drop-down list, whichever the page showed.
    static void PickOther(CEditorPage& page, int id) {
        auto& list = dynamic_cast<ui::ComboBox&>(*page.GetDlgItem(id));
        list.SetCurSel(list.GetCurSel() == 1 ? 0 : 1);
    }
    // Another text in an edit field, as typed.
    static void Type(CEditorPage& page, int id, const std::string& text) {
        page.SetDlgItemText(id, text);
        page.OnCommand(id, ui::Notify::Change);
    }

  private:
    std::int32_t schemaState_ = 0;
};
