// Another program's change of a database file, through SQLite itself and none of this layer's rules.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

inline void Plant(const std::string& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const std::string& s : statements) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, s.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << s << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    }
    sqlite3_close(db);
}
