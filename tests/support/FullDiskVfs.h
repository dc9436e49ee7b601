// A disk that fills up at a chosen write of a database change. The VFS over the program's file layer counts
// the writes that make a file longer, the ones a full disk refuses: each page, journal header and
// super-journal (the page number and checksum written on either side of a page in the rollback journal are
// not counted: the disk filling there fails the same page). At the chosen one the disk is full: from then on
// a write is refused with SQLITE_FULL where it would need more room than what has been freed since (a journal
// deleted, a file cut short), as on a real disk; writes inside a file's present length (a rollback putting
// pages back) go through. So a statement after SQLite has rolled back finds room again, in the space of the
// journal it deleted. Built on the crash tests' VFS (KillingVfs.h): the syncs are not made, as the process
// outlives every run. Installed in a forked child only.
//
// `FillAtWritesInTurn` runs a change whole once, then once more for each of its counted writes, with the disk
// filling at that write (a change of many writes, such as a new terminal's whole database, at a number of
// them spread evenly from the first to the last: each run costs about as much as the change). After every run
// the files are looked at as they are: a change that reports success must show the whole change, one that
// fails must show the files as they were before it, never a mix.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sql/Sql.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/KillingVfs.h"

namespace full_disk_vfs {

struct State {
    long fullAt = 0;  // 0: the disk never fills
    long count = 0;   // counted writes so far
    bool full = false;
    // Bytes the files have grown by since the VFS was installed (less what was freed), and what they may grow
    // to once the disk is full.
    sqlite3_int64 used = 0;
    sqlite3_int64 room = 0;
};

inline State& S() {
    static State s;
    return s;
}

inline sqlite3_file* Real(sqlite3_file* f) {
    return killing_vfs::F(f)->real;
}

// Takes `growth` more bytes of the disk; false when the disk is full and has not that much room.
inline bool Take(sqlite3_int64 growth) {
    State& s = S();
    if (s.full && s.used + growth > s.room) {
        return false;
    }
    s.used += growth;
    return true;
}

inline int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    sqlite3_int64 size = 0;
    const int rc = Real(f)->pMethods->xFileSize(Real(f), &size);
    if (rc != SQLITE_OK) {
        return rc;
    }
    if (off + n > size) {
        State& s = S();
        if (n != 4 && !s.full && ++s.count == s.fullAt) {
            s.full = true;
            s.room = s.used;
        }
        if (!Take(off + n - size)) {
            return SQLITE_FULL;
        }
    }
    return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}

inline int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_int64 before = 0;
    int rc = Real(f)->pMethods->xFileSize(Real(f), &before);
    if (rc == SQLITE_OK && !Take(size - before)) {
        rc = SQLITE_FULL;
    }
    return rc == SQLITE_OK ? Real(f)->pMethods->xTruncate(Real(f), size) : rc;
}

inline int Delete(sqlite3_vfs* /*vfs*/, const char* name, int /*syncDir*/) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    sqlite3_vfs* real = killing_vfs::S().real;
    const int rc = real->xDelete(real, name, 0);
    if (rc == SQLITE_OK && !ec) {
        S().used -= static_cast<sqlite3_int64>(size);
    }
    return rc;
}

// Puts the filling VFS in the place of the program's file layer: the crash tests' VFS, never killing, with
// its writes, truncations and deletions taken over. The disk fills at counted write `fullAt` (0: never).
inline void Install(long fullAt) {
    S() = State{};
    S().fullAt = fullAt;
    killing_vfs::Install(0);
    killing_vfs::State& k = killing_vfs::S();
    k.methods.xWrite = Write;
    k.methods.xTruncate = Truncate;
    k.vfs.xDelete = Delete;
}

// Every file of `folder` by name, and every row of every table of each database among them in stored order:
// the files as they are, before anything opens them (a journal left behind shows). A super-journal is left
// out: SQLite leaves one behind when the disk fills while it names it in the journals of a commit across two
// databases, and then rolls both back; no journal names it, and it holds nothing of either.
inline std::string FolderView(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find("-mj") == std::string::npos) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    std::ostringstream out;
    for (const std::string& name : names) {
        out << "file " << name << '\n';
    }
    for (const std::string& name : names) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (!lower.ends_with(".mdb")) {
            continue;
        }
        sql::Connection db;
        db.OpenReadOnly(folder + "/" + name);
        sql::Recordset tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        for (; !tables.IsEOF(); tables.MoveNext()) {
            const std::string table = *tables.Field(0);
            sql::Recordset rows(db, "SELECT * FROM " + sql::QuoteIdent(table) + " ORDER BY rowid");
            for (; !rows.IsEOF(); rows.MoveNext()) {
                out << name << ' ' << table;
                for (int c = 0; c < rows.FieldCount(); ++c) {
                    out << ' ' << rows.FieldName(c) << '=' << rows.Field(c).value_or("NULL");
                }
                out << '\n';
            }
        }
    }
    return out.str();
}

// One change swept: `reset` puts the files back as they were before it, `change` makes it (in the child; true
// when it reports success), `view` shows the files (in the test's own process).
struct Sweep {
    std::function<void()> reset;
    std::function<bool()> change;
    std::function<std::string()> view;
    std::string countFile;  // where the whole run writes its number of counted writes
    long most = 60;         // the most runs with a full disk
};

struct Outcome {
    std::string before;
    std::string after;  // of the whole run
    long writes = 0;
    int refused = 0;  // runs that reported the failure and left the files as they were
    int done = 0;     // runs that got through all the same
};

// Runs the change in a forked child on the filling VFS: 0 when it reported success, 2 when it reported a
// failure, anything else when it died or hung.
inline int RunChild(long fullAt, const std::function<bool()>& change, const std::string& countFile = {}) {
    ForkedChild child([&] {
        Install(fullAt);
        const bool done = change();
        if (!countFile.empty()) {
            std::ofstream(countFile) << S().count;
        }
        return done ? 0 : 2;
    });
    return child.Wait(120000);
}

// The writes to fill the disk at (1-based): every one of `writes`, or `most` of them from the first to the
// last, evenly spread.
inline std::vector<long> FillPoints(long writes, long most) {
    std::vector<long> points;
    if (writes <= most) {
        for (long n = 1; n <= writes; ++n) {
            points.push_back(n);
        }
        return points;
    }
    for (long k = 0; k < most; ++k) {
        points.push_back(1 + k * (writes - 1) / (most - 1));
    }
    return points;
}

inline Outcome FillAtWritesInTurn(const Sweep& s) {
    Outcome outcome;
    s.reset();
    outcome.before = s.view();
    s.reset();
    EXPECT_EQ(RunChild(0, s.change, s.countFile), 0) << "the change on a disk with room";
    outcome.after = s.view();
    EXPECT_NE(outcome.before, outcome.after) << "the whole change shows";
    std::ifstream(s.countFile) >> outcome.writes;
    EXPECT_GT(outcome.writes, 5);
    for (const long n : FillPoints(outcome.writes, s.most)) {
        s.reset();
        const int code = RunChild(n, s.change);
        const std::string view = s.view();
        if (code == 2 && view == outcome.before) {
            ++outcome.refused;
        } else if (code == 0 && view == outcome.after) {
            ++outcome.done;
        } else {
            ADD_FAILURE() << "disk full at write " << n << " of " << outcome.writes << ": the change "
                          << (code == 0   ? "reported success"
                              : code == 2 ? "failed"
                                          : "died or hung")
                          << ", and the files hold:\n"
                          << view << "\n--- as they were:\n"
                          << outcome.before << "\n--- done:\n"
                          << outcome.after;
            return outcome;  // one such view says it; the next would repeat it
        }
    }
    return outcome;
}

}  // namespace full_disk_vfs
