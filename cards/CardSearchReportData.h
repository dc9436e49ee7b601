// What the card search reports read from a listed terminal's own database (read-only, on the card-search
// connection): its guard-destination lines and its patrol or tenant groups.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace ui {
class Window;
}

namespace cards {

// The groups of one terminal as the master report prints them.
struct SearchGroup {
    static constexpr std::size_t kNameBytes = 19;  // CP932 bytes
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

// One text per guard destination of the terminal, in table order: number, tab, tenant ID, tab, name.
// 0 read; -1 when the database did not open (no lines) or the read failed (after its message box).
int LoadGuardDestLines(const ui::Window* owner, const std::string& termId, std::vector<std::string>& lines);

// The table cleared, then filled with the terminal's named patrol groups in GRP_NO order (a group without a
// name takes no entry). 0 read; -1 when the database did not open or the read failed (after its message box).
int ReadPatrolGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table);
// The same for the tenant groups, except that every row takes its entry, so that entry k is the k-th group.
int ReadTenantGroups(const ui::Window* owner, const std::string& termId, SearchGroupTable& table);

}  // namespace cards
