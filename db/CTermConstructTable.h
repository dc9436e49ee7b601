// The table class of M_TERMCONSTRUCT, the device configuration row of a terminal, on the table-class engine
// like every other table class: TermConn by default, or the connection a caller hands in.
#pragma once

#include <vector>

#include "db/MappedTable.h"
#include "db/TableBase.h"
#include "db/TermConstructRec.h"

class CTermConstructTable : public TableBase {
  public:
    using TableBase::TableBase;

    // Keeps TERM_ID, clears every other field, then marks the transmitter present (TERM_UMU = 1).
    void InitRecord(TERMCONSTRUCT_REC& rec) const;

    // 1 when the row of rec.TERM_ID was found and copied into rec; 0 when there is none (rec unchanged) or on
    // an error (fields read before the error keep their new values; a NULL number is such an error).
    int ReadRecord(TERMCONSTRUCT_REC& rec) const;

    // Writes every column of the row, adding it when it is missing. All or nothing: on any failure the row is
    // as it was (or still absent) and the result is 0. Runs in a transaction of its own, nested inside the
    // caller's when there is one.
    int UpdateRecord(const TERMCONSTRUCT_REC& rec) const;

    // Adds the row with every column; 0 when a row of that TERM_ID exists (left unchanged) or on a failure,
    // which leaves no row behind.
    int InsertRecord(const TERMCONSTRUCT_REC& rec) const;

  private:
    int WriteRow(const TERMCONSTRUCT_REC& rec, bool insertOnly) const;
};

// The column names the device configuration maps, for the schema check of every table class.
std::vector<MappedTable> MappedTermConstructTables();
