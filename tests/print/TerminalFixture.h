// Report tests on registered terminals: each terminal has its M_TERMINFO row, its entry in the terminal list
// and its own database with a device configuration.
#pragma once

#include "PrintFixture.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "print/PrintRequest.h"

class TerminalFixture : public PrintFixture {
  protected:
    void SetUp() override {
        PrintFixture::SetUp();
        AllocateTermLists();
    }
    void TearDown() override {
        FreeTermLists();
        PrintFixture::TearDown();
    }

    // Registers a terminal and leaves TermConn on its database; `configure` may set device flags.
    void AddTerminal(const std::string& id, const std::string& name, int mode,
                     const std::function<void(TERMCONSTRUCT_REC&)>& configure = {}) {
        MakeTermDb(id);
        TERMCONSTRUCT_REC c;
        c.TERM_ID = id;
        CTermConstructTable().InitRecord(c);
        if (configure) {
            configure(c);
        }
        ASSERT_EQ(CTermConstructTable().UpdateRecord(c), 1);
        TERMINFO_REC& e = TermList[static_cast<std::size_t>(TermCount++)];
        e.TERM_ID = id;
        e.TENANTO_ID = "0042";
        e.TERM_NAME = name;
        e.TUHO_MODE = mode;
        ASSERT_EQ(CTermInfoTable().WriteRecord(e), 1);
    }

    // The request a page of the terminal would make.
    static PrintRequest Request(int kind, const TERMINFO_REC& e) {
        PrintRequest r;
        r.PRINT_KIND = kind;
        r.TERM_ID = e.TERM_ID;
        r.TERM_NAME = e.TERM_NAME;
        r.TENANTO_ID = e.TENANTO_ID;
        r.TUHO_MODE = e.TUHO_MODE;
        return r;
    }
};
