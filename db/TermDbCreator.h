// Creation of a terminal database file MDB/T<TERM_ID>.mdb with its 23 empty tables. Callers fill the tables
// with a new terminal's default records themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/Schema.h"

class TermDbCreator {
  public:
    // Results of CreateTermDb.
    static constexpr int kDone = 1;
    static constexpr int kFileFailed = -1;     // the empty file could not be made (or the ID names no file)
    static constexpr int kConnectFailed = -2;  // the new file could not be connected
    static constexpr int kTableFailed = -3;    // a CREATE TABLE was refused; the tables before it stay

    // A new empty database file at `path`; 1 created, 0 failed (the reason written to standard output). An
    // existing file is never overwritten.
    static int CreateEmptyMdbFile(const std::string& path);

    // Deletes the terminal's database file, if any, and makes an empty one in its place; the result of
    // CreateEmptyMdbFile. A TERM_ID that cannot name a file gives 0 and touches nothing; so does a file there
    // that this user may not write (os::MayReplace), which is not deleted.
    static int RecreateTermDbFile(std::string_view termId);

    // The whole creation: recreate the file, connect TermConn to it, create the tables in their fixed order
    // (stopping at the first refused one), disconnect. TermConn is empty afterwards except after kFileFailed,
    // which leaves it as it was.
    static int CreateTermDb(std::string_view termId);

    // The same with a table list of the caller's (tests make a table fail with it).
    static int CreateTermDb(std::string_view termId, const std::vector<sql::TableDef>& tables);

    // One CREATE TABLE on TermConn; 1 created, 0 refused (the connection's errors reported).
    static int CreateTable(const sql::TableDef& table);
};
