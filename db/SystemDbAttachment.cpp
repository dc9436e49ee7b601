/*
 * Attaches the management database to a terminal connection for the length of a scope, and runs
 * one write across both files that commits as a whole. The constructor attaches, and the
 * destructor detaches only what the constructor attached. CommitWithSystemDb refuses to start
 * inside an open transaction, then attaches, writes and commits in that order.
 */
#include "db/SystemDbAttachment.h"

#include "db/CDbAccess.h"
#include "db/DbPaths.h"
#include "db/SystemDbSchema.h"
#include "db/TableTransaction.h"

namespace {
constexpr const char* kSchema = "quilmar_system";
}  // namespace

SystemDbAttachment::SystemDbAttachment(DbConnection& slot) : slot_(slot) {
    // Using the file SystemConn already has open means both connections work on the same file. The
    // installed path is used only when SystemConn is empty or closed.
    const std::string path =
        SystemConn.Get() != nullptr && SystemConn->IsOpen() ? SystemConn->Path() : DbPaths::SystemDbPath();
    try {
        slot_->Attach(path, kSchema, install::SystemDbOwnSchema());
        attached_ = true;
    } catch (const sql::Error&) {
        // attached_ stays false, so the destructor skips the detach and callers write nothing.
        CDbAccess::ReportAdoErrors(slot_);
    }
}

SystemDbAttachment::~SystemDbAttachment() {
    if (!attached_)
        return;
    try {
        slot_->Detach(kSchema);
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(slot_);
    }
}

bool CommitWithSystemDb(DbConnection& slot, const std::function<bool()>& write) {
    // Inside a caller's transaction the commit below would only end a savepoint of it, and the management
    // database could not be detached again.
    if (!slot.IsEmpty() && slot->TransactionDepth() > 0) {
        return false;
    }
    // Declared before the transaction, so it is destroyed after it: the transaction is committed
    // or rolled back before the detach runs.
    const SystemDbAttachment system(slot);
    if (!system.IsAttached()) {
        return false;
    }
    try {
        TableTransaction transaction(*slot);
        if (!write()) {
            // Leaving without Commit lets the TableTransaction destructor roll back what `write`
            // did in both files.
            return false;
        }
        transaction.Commit();
        return true;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(slot);
        return false;
    }
}
