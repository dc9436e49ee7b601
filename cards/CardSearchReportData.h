// What the card search screen and its reports read from a listed terminal's own database (read-only, on the
// card-search connection): its guard destinations and its patrol or tenant groups.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "db/tables/CKeibisakiTable.h"

namespace ui {
class Window;
}

namespace cards {

// How reading one listed terminal went.
enum class TermRead {
    Read,
    NotOpened,  // its database is missing, locked or damaged; no message was shown
    Failed,     // the read failed, after its message box
};

// A group as the master report prints it, or as the search screen shows it.
struct SearchGroup {
    static constexpr std::size_t kNameBytes = 19;  // CP932 bytes the report's group table holds
    static constexpr std::size_t kAreas = 8;
    std::string name;
    int areaCount = 0;
    std::array<int, kAreas> areas{};
};
struct SearchGroupTable {
    static constexpr std::size_t kEntries = 64;
    int count = 0;
    std::array<SearchGroup, kEntries> entries{};
};

enum class GroupKind { Patrol, Tenant };

// Every guard destination of the terminal, in table order (empty unless Read). A failed read shows
// "警備先情報の取得中にエラーが発生しました。".
TermRead ReadGuardDests(const ui::Window* owner, const std::string& termId,
                        std::vector<KEIBISAKI_REC>& dests);

// Every group row of the terminal in GRP_NO order, at most 64 (empty unless Read): the name without the blank
// space and the trailing underscores an unnamed group is stored with (so an unnamed group has an empty name),
// and the members above 0 in column order. A failed read shows the message of its table.
TermRead ReadGroupRows(const ui::Window* owner, const std::string& termId, GroupKind kind,
                       std::vector<SearchGroup>& rows);

// One text per guard destination of the terminal, in table order: number, tab, tenant ID, tab, name.
// 0 read; -1 when the database did not open (no lines) or the read failed (after its message box).
int LoadGuardDestLines(const ui::Window* owner, const std::string& termId, std::vector<std::string>& lines);

// The table cleared, then filled with the terminal's named patrol groups in GRP_NO order (a group without a
// name takes no entry). 0 read; -1 when the database did not open or the read failed (after its message box).
int ReadPatrolGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table);
// The same for the tenant groups, except that every row takes its entry, so that entry k is the k-th group;
// an unnamed group's entry has no areas.
int ReadTenantGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table);

}  // namespace cards
