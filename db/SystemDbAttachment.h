// The management database attached to a terminal connection for the length of a scope, so that one
// transaction there writes a terminal's rows and its M_TERMINFO row together: both commit or neither does.
// The terminal database has no M_TERMINFO, so the table classes' unqualified name reaches the attached one
// (CTermInfoTable on the same slot). Attach and detach run outside any transaction of the connection.
#pragma once

#include <functional>

#include "db/DbConnection.h"

class SystemDbAttachment {
  public:
    // Attaches the file SystemConn has open (the installed management database when SystemConn is closed).
    explicit SystemDbAttachment(DbConnection& slot);
    ~SystemDbAttachment();
    SystemDbAttachment(const SystemDbAttachment&) = delete;
    SystemDbAttachment& operator=(const SystemDbAttachment&) = delete;

    // false when the attach failed (reported); the caller writes nothing then.
    bool IsAttached() const { return attached_; }

  private:
    DbConnection& slot_;
    bool attached_ = false;
};

// The whole step on a terminal connection: the management database attached to `slot`, `write` run in one
// transaction there and committed when it returns true. What `write` wrote in both files (the terminal's rows
// on `slot`, its M_TERMINFO row through CTermInfoTable on `slot`) commits together or not at all, a crash
// included. false when the attach failed, `write` returned false or a database error was thrown (reported on
// `slot`): nothing of it is left then. false also, with nothing attached and `write` not run, when a
// transaction is already open on `slot`: the step commits on its own or not at all.
bool CommitWithSystemDb(DbConnection& slot, const std::function<bool()>& write);
