// The table class of M_TERMINFO on SystemConn. No operation shows a message: failures come back as the result
// (-1 for the readers, 0 for the others) after the connection's error list has been reported.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "db/CDbAccess.h"
#include "db/TermInfoRec.h"

class CTermInfoTable : public CDbAccess {
  public:
    // On the management database's process-wide connection.
    CTermInfoTable() = default;
    // On another slot: a worker thread with a connection of its own (the batch print).
    explicit CTermInfoTable(DbConnection& slot) : slot_(&slot) {}

    // The terminals matching every given filter, in TERM_ID order, into out[0], out[1], ...: prefix and
    // number together name one TERM_ID; a prefix alone matches the start of TERM_ID, a number alone its end;
    // a name part matches anywhere in TERM_NAME. An empty text is no filter. Every character is matched as
    // itself ('%',
    // '_' and quotes included). At most out.size() rows are stored; the result is how many.
    int ListTerminals(std::span<TERMINFO_REC> out, std::string_view idPrefix, std::string_view idNumber,
                      std::string_view namePart);

    // Every terminal in TERM_ID order; count stored, 0 for an empty table.
    int ReadAllRecords(std::span<TERMINFO_REC> out);

    // Fills `rec` from the row of rec.TERM_ID: number of such rows (0 leaves rec as it was).
    int ReadRecord(TERMINFO_REC& rec);

    // Inserts or overwrites the row of rec.TERM_ID with every field as it stands: 1 done.
    int WriteRecord(const TERMINFO_REC& rec);

    // Writes `columns` of the row of rec.TERM_ID from rec's fields and leaves every other column as it
    // stands, so that what another program on the same folder stored there stays. 1 written; 0 when the
    // terminal has no row (none is added), when `columns` is empty, or on a database error.
    int UpdateColumns(const TERMINFO_REC& rec, TermInfoColumns columns);

    // Deletes the row (1 also when there was none) and then the terminal's database file, if any, under the
    // mark of an unfinished change (UnfinishedRegistration): a crash between the two leaves start-up to
    // remove the file. 0 with nothing deleted when the row could not be deleted, the mark not written, or the
    // database is a file this user may not write (os::MayReplace), which is never deleted. Outside any
    // transaction of SystemConn: the file goes as soon as the row is gone.
    int DeleteRecord(std::string_view termId);

    // Number of columns of M_TERMINFO; 0 on a database error.
    int GetColumnCount();

    // Number of columns of M_TERMINFO in the management database at `path`, told by its schema alone (read
    // only, the schema not held to the program's; nothing of a table is read or run); 0 when it cannot be
    // told. What the start asks of a database refused at its connect, to tell an older layout of the terminal
    // list apart from any other refusal.
    static int ColumnCountInFile(const std::string& path);

    // Registers a new terminal: its M_TERMINFO row on SystemConn and the default records of every table that
    // a new terminal has, on TermConn (connected to the terminal's database, whose tables exist and hold no
    // rows of this terminal), then what `fill` writes of the terminal's own data (the records read from it, a
    // copy of another terminal; true when written). The row commits last: until then the terminal is not
    // registered, and a caller that made the file under an UnfinishedRegistration mark has it removed again
    // whatever stops the registration, a crash included. All or nothing: 1 registered; 0 when anything
    // failed (an ID registered already included), leaving no M_TERMINFO row and, while TermConn is still
    // on the terminal's database, no row there either. Built with the table classes in db/tables
    // (TermRegistration.cpp), which a caller links.
    int CreateDefaultRecords(const TERMINFO_REC& rec, const std::function<bool()>& fill = {});

    // The terminal side of that alone: the default records of every table on TermConn, in one transaction of
    // their own (nested in the caller's, if any); M_TERMINFO is not touched. 1 written; 0 with none written.
    static int WriteTerminalDefaults(const TERMINFO_REC& rec);

    // The whole registration of an unregistered terminal: creates MDB/T<TERM_ID>.mdb with its tables,
    // connects TermConn to it, writes the default records and what `fill` writes (CreateDefaultRecords) and
    // reloads TermList. 1 done, TermConn left on the new database; 0 at the first failing step, TermConn
    // closed. A registered ID fails before any file is touched; the file is made under an
    // UnfinishedRegistration mark, so a failure after it was made, or a crash, removes it again.
    int CreateTerminalDatabase(const TERMINFO_REC& rec, const std::function<bool()>& fill = {});

  private:
    DbConnection* slot_ = &SystemConn;
    // Adds the row of rec.TERM_ID with every column as WriteRecord builds them, inside the caller's error
    // handling (throws sql::Error). false, with nothing written, when the ID has a row already.
    static bool AddRecord(const TERMINFO_REC& rec);
};

// Stamps registration item `item` (0 to 18) of the selected terminal with the time now: in CurrentTerminal,
// in its M_TERMINFO row (that column alone) and in its TermList entry. 1 when the entry was found and
// stamped; 0 otherwise (a failed write leaves the stamp in CurrentTerminal).
int SetItemUpdateDate(int item, std::string_view termId);
