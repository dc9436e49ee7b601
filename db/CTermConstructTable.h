// The table class of M_TERMCONSTRUCT, the device configuration row of the terminal connected on TermConn.
#pragma once

#include "db/CDbAccess.h"
#include "db/TermConstructRec.h"

class CTermConstructTable : public CDbAccess {
  public:
    // On the current terminal's database, as the screens use it.
    CTermConstructTable() = default;
    // On another slot: a worker thread with a connection of its own (the batch print).
    explicit CTermConstructTable(DbConnection& slot) : slot_(&slot) {}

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
    DbConnection* slot_ = &TermConn;
};
