/*
 * Reads a listed terminal's guard destinations and group rows inside a SearchDb scope, which opens
 * that terminal's database read-only on the card-search connection and disconnects it when the
 * function returns. ReadGroupRows produces the group rows that FillTable packs into the report's
 * fixed-size group table; patrol and tenant groups differ only in table name, failure message and
 * whether an unnamed group keeps its slot. A database that does not open yields NotOpened with no
 * message, while a failed query shows one error box and yields Failed. LoadGuardDestLines turns
 * the destinations into tab-separated lines.
 */
#include "cards/CardSearchReportData.h"

#include "cards/SearchDb.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

namespace cards {

namespace {

void ShowError(const ui::Window* owner, const char* text) {
    ui::MessageBox(owner, text, "エラー", ui::mb::Ok | ui::mb::IconError);
}

// Blank space on both sides and the trailing underscores an unnamed group is stored with.
std::string GroupName(std::string_view stored) {
    std::string_view name = text::Trim(stored);
    // Trim runs first, so underscores followed by blanks still go: " Area1__ " gives "Area1", and
    // a name of only underscores and blanks gives "", which FillTable treats as unnamed.
    while (!name.empty() && name.back() == '_') {
        name.remove_suffix(1);
    }
    return std::string(name);
}

struct GroupSource {
    const char* table;
    const char* failure;
};

// Any kind other than Patrol reads the tenant table.
GroupSource SourceOf(GroupKind kind) {
    if (kind == GroupKind::Patrol) {
        return {"M_JYUNKAI_GRP", "巡回グループデータテーブルの読込みでエラーが発生しました"};
    }
    return {"M_TENANTO_GRP", "テナントマスタテーブルの読込みでエラーが発生しました"};
}

// The report's group table from the group rows: a named group's name cut to the table's bytes; an unnamed one
// takes an empty entry (`keepUnnamed`) or none.
int FillTable(const ui::Window* owner, const std::string& termId, GroupKind kind, bool keepUnnamed,
              SearchGroupTable& table) {
    // Reset before reading, so a failed read leaves count 0 and no entries from an earlier
    // terminal; skipped unnamed slots stay default (empty name, no areas).
    table = SearchGroupTable{};
    std::vector<SearchGroup> rows;
    if (ReadGroupRows(owner, termId, kind, rows) != TermRead::Read) {
        return -1;
    }
    // Rows "A", "", "B": tenant keeps A at 0, an empty slot 1 and B at 2 (count 3); patrol keeps A
    // at 0 and B at 1 (count 2). ReadGroupRows caps rows at 64, so filled cannot pass the table's
    // size.
    std::size_t filled = 0;
    for (const SearchGroup& row : rows) {
        if (row.name.empty()) {
            filled += keepUnnamed ? 1 : 0;
            continue;
        }
        SearchGroup& entry = table.entries[filled++];
        entry = row;
        entry.name = text::Cp932Truncate(row.name, SearchGroup::kNameBytes);
    }
    table.count = static_cast<int>(filled);
    return 0;
}

}  // namespace

TermRead ReadGuardDests(const ui::Window* owner, const std::string& termId,
                        std::vector<KEIBISAKI_REC>& dests) {
    dests.clear();
    // The destructor disconnects the card-search connection on every return path below.
    const SearchDb db(termId);
    if (!db.Open()) {
        return TermRead::NotOpened;
    }
    std::vector<KEIBISAKI_REC> read(CKeibisakiTable::kMaxRecords);
    read.front().TERM_ID = termId;
    // A negative count is a failed read; otherwise it is how many entries of the pre-sized buffer
    // were filled.
    const int count = CKeibisakiTable(CardSearchConn).ReadAllRecords(read);
    if (count < 0) {
        ShowError(owner, "警備先情報の取得中にエラーが発生しました。");
        return TermRead::Failed;
    }
    // Drops the unused tail so only the read destinations are handed back.
    read.resize(static_cast<std::size_t>(count));
    dests = std::move(read);
    return TermRead::Read;
}

TermRead ReadGroupRows(const ui::Window* owner, const std::string& termId, GroupKind kind,
                       std::vector<SearchGroup>& rows) {
    rows.clear();
    const SearchDb db(termId);
    if (!db.Open()) {
        return TermRead::NotOpened;
    }
    const GroupSource source = SourceOf(kind);
    try {
        // Only the table name is spliced in, and it comes from SourceOf's two constants; the
        // terminal ID is a bound value.
        const std::string query = std::string(
                                      "SELECT GRP_NAME, GRP_ERIA1, GRP_ERIA2, GRP_ERIA3, GRP_ERIA4, "
                                      "GRP_ERIA5, GRP_ERIA6, GRP_ERIA7, GRP_ERIA8 FROM ") +
                                  source.table + " WHERE TERM_ID = ? ORDER BY GRP_NO";
        sql::Recordset rs(*CardSearchConn, query, {termId});
        // Stops at 64 rows so FillTable's table cannot overflow; later rows are ignored.
        for (; !rs.IsEOF() && rows.size() < SearchGroupTable::kEntries; rs.MoveNext()) {
            SearchGroup row;
            row.name = GroupName(rs.FieldView(0).value_or(""));
            for (int c = 1; c <= static_cast<int>(SearchGroup::kAreas); ++c) {
                // NULL or blank columns read as 0 and are skipped, so members are packed to the
                // front: areas "3", "", "7" give {3, 7} with areaCount 2.
                const int area = text::AtoI(text::Trim(rs.FieldView(c).value_or("")));
                if (area > 0) {
                    row.areas[static_cast<std::size_t>(row.areaCount++)] = area;
                }
            }
            rows.push_back(std::move(row));
        }
        return TermRead::Read;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(CardSearchConn);
        ShowError(owner, source.failure);
        // Cleared so a caller never sees a partial list after a failure.
        rows.clear();
        return TermRead::Failed;
    }
}

int LoadGuardDestLines(const ui::Window* owner, const std::string& termId, std::vector<std::string>& lines) {
    lines.clear();
    std::vector<KEIBISAKI_REC> dests;
    if (ReadGuardDests(owner, termId, dests) != TermRead::Read) {
        // Both NotOpened and Failed become -1; only a failure has shown a message.
        return -1;
    }
    for (const KEIBISAKI_REC& d : dests) {
        // The number and tenant ID are trimmed on both sides, the name only on the left.
        lines.push_back(std::string(text::Trim(d.KEIBISAKI_NO)) + "\t" +
                        std::string(text::Trim(d.TENANTO_ID)) + "\t" +
                        std::string(text::TrimLeft(d.KEIBISAKI_NAME)));
    }
    return 0;
}

int ReadPatrolGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table) {
    return FillTable(owner, termId, GroupKind::Patrol, false, table);
}

int ReadTenantGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table) {
    return FillTable(owner, termId, GroupKind::Tenant, true, table);
}

}  // namespace cards
