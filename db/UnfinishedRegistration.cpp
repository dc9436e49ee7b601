#include "db/UnfinishedRegistration.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"
#include "platform/sql/Sql.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarkSuffix = ".pending";

void RemoveQuietly(const fs::path& path) {
    sql::RemoveFile(path.string());
}

// 1 named, 0 not, -1 unreadable.
int IsRegistered(std::string_view termId) {
    try {
        const sql::Recordset rs(*SystemConn, "SELECT TERM_ID FROM M_TERMINFO WHERE TERM_ID = ?",
                                {std::string(termId)});
        return rs.RecordCount() > 0 ? 1 : 0;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(SystemConn);
        return -1;
    }
}

// The terminal's database file, its rollback journal and a super-journal of a commit that broke off (named
// after the database it began on). The management database has been read before this, so its own journal
// has been played back and no longer needs the super-journal. A database file this user may not write is
// never removed, nor anything SQLite keeps beside it for that file (os::MayReplace).
void RemoveTermDbFiles(const std::string& dbPath) {
    if (!os::MayReplace(dbPath)) {
        return;
    }
    RemoveQuietly(dbPath + "-journal");
    RemoveQuietly(dbPath);
    const fs::path db(dbPath);
    const std::string superPrefix = db.filename().string() + "-mj";
    std::error_code ec;
    for (fs::directory_iterator it(db.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(superPrefix)) {
            RemoveQuietly(it->path());
        }
    }
}

}  // namespace

std::string UnfinishedRegistration::MarkPath(std::string_view termId) {
    const auto db = DbPaths::TermDbPath(termId);
    return db ? *db + std::string(kMarkSuffix) : std::string();
}

UnfinishedRegistration::UnfinishedRegistration(std::string termId) : termId_(std::move(termId)) {
    const std::string mark = MarkPath(termId_);
    if (mark.empty()) {
        return;
    }
    // Opened in place (no link of another user followed, nothing but a regular file, never waited on), and
    // never emptied: the mark is its name, and a file that is there already is left as it is.
    const int fd = os::OpenInPlace(mark, O_WRONLY | O_CREAT, os::kNewFileMode);
    if (fd < 0) {
        return;
    }
    // On disk before the database file it accounts for.
    marked_ = ::fsync(fd) == 0;
    ::close(fd);
    if (!marked_) {
        RemoveQuietly(mark);
    }
}

UnfinishedRegistration::~UnfinishedRegistration() {
    if (marked_) {
        Settle(termId_);
    }
}

bool UnfinishedRegistration::Settle(std::string_view termId) {
    const std::string mark = MarkPath(termId);
    std::error_code ec;
    if (mark.empty() || !fs::exists(mark, ec)) {
        return true;
    }
    const int registered = IsRegistered(termId);
    if (registered < 0) {
        return false;
    }
    if (registered == 0) {
        RemoveTermDbFiles(*DbPaths::TermDbPath(termId));
    }
    RemoveQuietly(mark);
    return true;
}

void UnfinishedRegistration::SettleAll() {
    const fs::path folder = fs::path(DbPaths::SystemDbPath()).parent_path();
    std::vector<std::string> ids;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "T" + TERM_ID + ".mdb.pending"
        const std::string tail = std::string(".mdb") + std::string(kMarkSuffix);
        if (name.size() > 1 + tail.size() && name.front() == 'T' && name.ends_with(tail)) {
            const std::string termId = name.substr(1, name.size() - 1 - tail.size());
            if (DbPaths::IsValidTermId(termId)) {
                ids.push_back(termId);
            }
        }
    }
    for (const std::string& termId : ids) {
        Settle(termId);
    }
}
