#include "cards/CardSearchReportData.h"

#include <algorithm>

#include "cards/SearchDb.h"
#include "db/tables/CKeibisakiTable.h"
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
    while (!name.empty() && name.back() == '_') {
        name.remove_suffix(1);
    }
    return std::string(name);
}

struct GroupSource {
    const char* table;
    bool keepUnnamed;  // every row takes its entry
    const char* failure;
};

int ReadGroups(const ui::Window* owner, const std::string& termId, const GroupSource& source,
               SearchGroupTable& table) {
    table = SearchGroupTable{};
    const SearchDb db(termId);
    if (!db.Open()) {
        return -1;
    }
    try {
        const std::string query = std::string(
                                      "SELECT GRP_NAME, GRP_ERIA1, GRP_ERIA2, GRP_ERIA3, GRP_ERIA4, "
                                      "GRP_ERIA5, GRP_ERIA6, GRP_ERIA7, GRP_ERIA8 FROM ") +
                                  source.table + " WHERE TERM_ID = ? ORDER BY GRP_NO";
        sql::Recordset rs(*CardSearchConn, query, {termId});
        std::size_t filled = 0;
        for (; !rs.IsEOF() && filled < SearchGroupTable::kEntries; rs.MoveNext()) {
            const std::string name = GroupName(rs.FieldView(0).value_or(""));
            SearchGroup& entry = table.entries[filled];
            if (name.empty()) {
                filled += source.keepUnnamed ? 1 : 0;
                continue;
            }
            entry.name = text::Cp932Truncate(name, SearchGroup::kNameBytes);
            for (int c = 1; c <= static_cast<int>(SearchGroup::kAreas); ++c) {
                const int area = text::AtoI(text::Trim(rs.FieldView(c).value_or("")));
                if (area > 0) {
                    entry.areas[static_cast<std::size_t>(entry.areaCount++)] = area;
                }
            }
            ++filled;
        }
        table.count = static_cast<int>(filled);
        return 0;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(CardSearchConn);
        ShowError(owner, source.failure);
        return -1;
    }
}

}  // namespace

int LoadGuardDestLines(const ui::Window* owner, const std::string& termId, std::vector<std::string>& lines) {
    lines.clear();
    const SearchDb db(termId);
    if (!db.Open()) {
        return -1;
    }
    std::vector<KEIBISAKI_REC> dests(CKeibisakiTable::kMaxRecords);
    dests.front().TERM_ID = termId;
    const int count = CKeibisakiTable(CardSearchConn).ReadAllRecords(dests);
    if (count < 0) {
        ShowError(owner, "警備先情報の取得中にエラーが発生しました。");
        return -1;
    }
    for (int k = 0; k < count; ++k) {
        const KEIBISAKI_REC& d = dests[static_cast<std::size_t>(k)];
        lines.push_back(std::string(text::Trim(d.KEIBISAKI_NO)) + "\t" +
                        std::string(text::Trim(d.TENANTO_ID)) + "\t" +
                        std::string(text::TrimLeft(d.KEIBISAKI_NAME)));
    }
    return 0;
}

int ReadPatrolGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table) {
    return ReadGroups(owner, termId,
                      {"M_JYUNKAI_GRP", false, "巡回グループデータテーブルの読込みでエラーが発生しました"},
                      table);
}

int ReadTenantGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table) {
    return ReadGroups(owner, termId,
                      {"M_TENANTO_GRP", true, "テナントマスタテーブルの読込みでエラーが発生しました"}, table);
}

}  // namespace cards
