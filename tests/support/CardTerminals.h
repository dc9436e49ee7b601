// Terminals with cards, guard destinations and groups in real databases of a test's program folder, as the
// card search tests need them (the management database connected on SystemConn first). Each writer works on
// the database TermConn is on: Terminal and Use put it there.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/TermDbCreator.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "platform/sql/Sql.h"

namespace card_terminals {

inline const std::string kNoId(18, '_');  // the ID column of a card without an 18-digit ID

// Its M_TERMINFO row, named "ビル" and the ID's eighth character.
inline void Register(const std::string& id) {
    TERMINFO_REC info;
    info.TERM_ID = id;
    info.TERM_NAME = "ビル" + id.substr(7);
    ASSERT_EQ(CTermInfoTable().WriteRecord(info), 1);
}

// TermConn on the terminal's database.
inline void Use(const std::string& id) {
    CDbAccess::DisconnectTermDb();
    ASSERT_EQ(CDbAccess::ConnectTermDb(id), 1);
}

// Registered, with a database of its own (its tables empty); TermConn is left on it.
inline void Terminal(const std::string& id) {
    Register(id);
    ASSERT_EQ(TermDbCreator::CreateTermDb(id), TermDbCreator::kDone);
    Use(id);
}

inline void Customer(const std::string& termId, const std::string& serial, const std::string& name,
                     const std::string& id18 = kNoId, std::initializer_list<int> areas = {}) {
    KOKYAKU_CARD_REC rec;
    rec.TERM_ID = termId;
    rec.SERIAL_NO = serial;
    rec.CARD_NAME = name;
    rec.ID_18KETA = id18;
    for (const int a : areas)
        rec.ERIA_CH[static_cast<std::size_t>(a - 1)] = 1;
    ASSERT_EQ(CCardTable().WriteKokyakuCard(&rec), 1);
}

// A master (kind 0) or patrol (kind 1) card.
inline void Jyunkai(const std::string& termId, const std::string& serial, int kind,
                    std::array<std::uint8_t, 8> groups, const std::string& name) {
    JYUNKAI_CARD_REC rec;
    rec.TERM_ID = termId;
    rec.SERIAL_NO = serial;
    rec.CARD_KIND = static_cast<std::uint8_t>(kind);
    rec.ERIA_GRP = groups;
    rec.CARD_NAME = name;
    rec.ID_18KETA = kNoId;
    ASSERT_EQ(CCardTable().WriteJyunkaiCard(&rec), 1);
}

inline void Maintenance(const std::string& termId, const std::string& serial, const std::string& name) {
    HOSYU_CARD_REC rec;
    rec.TERM_ID = termId;
    rec.SERIAL_NO = serial;
    rec.CARD_NAME = name;
    rec.ID_18KETA = kNoId;
    ASSERT_NE(CCardTable().WriteHosyuCard(&rec), 0);
}

inline void Dest(const std::string& termId, const std::string& no, const std::string& tenant,
                 const std::string& name) {
    KEIBISAKI_REC d;
    CKeibisakiTable().InitRecord(&d);
    d.TERM_ID = termId;
    d.KEIBISAKI_NO = no;
    d.TENANTO_ID = tenant;
    d.KEIBISAKI_NAME = name;
    ASSERT_EQ(CKeibisakiTable().WriteRecord(&d), 1);
}

// A patrol (CGroupTable::kJyunkai) or tenant group; members "01"-"64", the free places "00".
inline void Group(const std::string& termId, int selector, int no, const std::string& name,
                  std::vector<std::string> members) {
    GRP_REC g;
    CGroupTable().InitRecord(&g);
    g.TERM_ID = termId;
    g.GRP_NO = static_cast<std::uint8_t>(no);
    g.GRP_NAME = name;
    members.resize(GRP_REC::kMembers, "00");
    std::copy(members.begin(), members.end(), g.GRP_ERIA.begin());
    ASSERT_EQ(CGroupTable().WriteRecord(selector, &g), 1);
}

// Another program's values, longer than any the program reads, in the area columns of every customer card
// (ERIA_CH) and every patrol card (ERIA_GRP8) of the database at `path`: the file keeps the program's schema
// and opens, the cards are found, and only a read of those columns fails.
inline void OversizeAreaValues(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Letters, so that a number column's affinity keeps it as text.
    const std::string longer = "substr(replace(hex(zeroblob(" + std::to_string(sql::kLargestValue) +
                               ")), '0', 'x'), 1, " + std::to_string(sql::kLargestValue + 1) + ")";
    const std::string statements =
        "PRAGMA ignore_check_constraints = 1; UPDATE M_KOKYAKU_CARD SET ERIA_CH = " + longer +
        "; UPDATE M_JYUNKAI_CARD SET ERIA_GRP8 = " + longer + ";";
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
}

}  // namespace card_terminals
