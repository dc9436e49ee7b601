// A change of a terminal's registration that has begun and not yet ended: a new terminal being registered, or
// a registered one being deleted. The file MDB/T<TERM_ID>.mdb.pending stands from before the terminal's
// database file is made (before its M_TERMINFO row is deleted) until the change has committed or been undone.
// Its M_TERMINFO row is the commit point of both: a registration commits the row after everything else of the
// terminal, a deletion deletes the row before the file. A process killed in between leaves the mark behind,
// and start-up settles it: the terminal's database file stays when M_TERMINFO names the terminal, otherwise
// it goes. So a terminal is always listed with its database or not at all.
#pragma once

#include <string>
#include <string_view>

class UnfinishedRegistration {
  public:
    // Writes the mark of the terminal.
    explicit UnfinishedRegistration(std::string termId);
    // Settles the mark: by then the registration has committed or been rolled back.
    ~UnfinishedRegistration();
    UnfinishedRegistration(const UnfinishedRegistration&) = delete;
    UnfinishedRegistration& operator=(const UnfinishedRegistration&) = delete;

    // false when the mark could not be written: nothing may be registered then.
    bool IsMarked() const { return marked_; }

    // Settles the mark of one terminal, if it has one, through SystemConn: a terminal that M_TERMINFO names
    // keeps its database; any other loses its database file with what SQLite left beside it, unless the file
    // is one this user may not write (os::MayReplace), which stays with all of that. true when no mark is
    // left; false when M_TERMINFO could not be read (everything stays for the next start). Every file goes
    // through SQLite's file layer (sql::RemoveFile), the mark last.
    static bool Settle(std::string_view termId);

    // Start-up: settles every mark of the MDB folder. SystemConn open.
    static void SettleAll();

    // MDB/T<TERM_ID>.mdb.pending, or nothing for an ID that names no file.
    static std::string MarkPath(std::string_view termId);

  private:
    std::string termId_;
    bool marked_ = false;
};
