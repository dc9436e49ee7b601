// A registration of a new terminal that has begun and not yet ended: the file MDB/T<TERM_ID>.mdb.pending
// stands from before the terminal's database file is made until its M_TERMINFO row has committed or the
// registration has been undone. A process killed in between leaves the mark behind, and start-up settles it:
// the terminal stays when M_TERMINFO names it (the registration committed), otherwise its database file goes.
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
    // keeps its database; any other loses its database file with what SQLite left beside it. true when no
    // mark is left; false when M_TERMINFO could not be read (everything stays for the next start).
    static bool Settle(std::string_view termId);

    // Start-up: settles every mark of the MDB folder. SystemConn open.
    static void SettleAll();

    // MDB/T<TERM_ID>.mdb.pending, or nothing for an ID that names no file.
    static std::string MarkPath(std::string_view termId);

  private:
    std::string termId_;
    bool marked_ = false;
};
