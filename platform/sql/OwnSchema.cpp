/*
 * Describes the exact schema table expected of a database and checks a real one against it, row by
 * row. The entries are kept sorted by name, so lookups by name are binary searches over
 * `entries_`. A `Comparison` holds a reference to its schema and one seen-flag per entry in the
 * same order, and collects the root pages it has accepted so that no two rows share a b-tree.
 * After the last row, `Missing` reports an index that was never seen although its table was.
 */
#include "platform/sql/OwnSchema.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sql {

namespace {

// Comparator for `std::lower_bound` (entry before key); it is valid only because the constructor
// sorts `entries_` by name.
bool ByName(const OwnSchema::Entry& entry, std::string_view name) {
    return entry.name < name;
}

}  // namespace

namespace {

// Each table yields its CREATE entry and, when `KeyHasIndex`, a textless index entry under
// SQLite's own name: a table "notes" gets "sqlite_autoindex_notes_1" with table "notes".
std::vector<OwnSchema::Entry> EntriesOf(const std::vector<TableDef>& tables) {
    std::vector<OwnSchema::Entry> entries;
    for (const TableDef& table : tables) {
        entries.push_back({"table", table.name, table.name, {CreateTableSql(table)}});
        if (KeyHasIndex(table)) {
            entries.push_back({"index", "sqlite_autoindex_" + table.name + "_1", table.name, {}});
        }
    }
    return entries;
}

}  // namespace

OwnSchema::OwnSchema(const std::vector<TableDef>& tables) : OwnSchema(EntriesOf(tables)) {}

OwnSchema::OwnSchema(std::vector<Entry> entries) : entries_(std::move(entries)) {
    // When two entries share a name, the binary searches reach only one of them.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

OwnSchema& OwnSchema::AcceptEarlierForm(const TableDef& earlier) {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), earlier.name, ByName);
    // Also refused when the name belongs to an index, since only a table has CREATE texts to
    // extend.
    if (it == entries_.end() || it->name != earlier.name || it->type != "table") {
        throw std::invalid_argument("an earlier form of " + earlier.name +
                                    ", which is not a table of the schema");
    }
    // A row then matches when its text equals any one of the table's texts.
    it->texts.push_back(CreateTableSql(earlier));
    return *this;
}

const OwnSchema::Entry* OwnSchema::Find(std::string_view name) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), name, ByName);
    return it != entries_.end() && it->name == name ? &*it : nullptr;
}

OwnSchema::Comparison::Comparison(const OwnSchema& schema) : schema_(schema), seen_(schema.entries_.size()) {}

bool OwnSchema::Comparison::Row(std::string_view type, std::string_view name, std::string_view table,
                                long long rootPage, std::optional<std::string_view> text) {
    const Entry* const entry = schema_.Find(name);
    if (entry == nullptr || entry->type != type || entry->table != table) {
        return false;
    }
    // The texts are compared as they stand: SQLite keeps a CREATE text as it was written.
    const bool same = text ? std::find(entry->texts.begin(), entry->texts.end(), *text) != entry->texts.end()
                           : entry->texts.empty();
    if (!same) {
        return false;
    }
    // SQLite keeps one of two entries of a name, and writes to the b-tree it names, whichever another entry
    // of the same b-tree (or the schema table itself, page 1) shows.
    const auto index = static_cast<std::size_t>(entry - schema_.entries_.data());
    // For example, a row with root page 1 is refused, and so is a second row naming page 5 after
    // one already did.
    if (seen_[index] || rootPage < 2 ||
        std::find(rootPages_.begin(), rootPages_.end(), rootPage) != rootPages_.end()) {
        return false;
    }
    seen_[index] = true;
    ++seenCount_;
    rootPages_.push_back(rootPage);
    return true;
}

const OwnSchema::Entry* OwnSchema::Comparison::Missing() const {
    // Every entry was seen, so no scan is needed.
    if (seenCount_ == seen_.size()) {
        return nullptr;
    }
    for (std::size_t i = 0; i < seen_.size(); ++i) {
        const Entry& entry = schema_.entries_[i];
        // Unseen tables are allowed; only an index whose table was seen is reported, and the scan
        // finds them in name order.
        if (!seen_[i] && entry.type != "table") {
            const Entry* const table = schema_.Find(entry.table);
            if (table != nullptr && seen_[static_cast<std::size_t>(table - schema_.entries_.data())]) {
                return &entry;
            }
        }
    }
    return nullptr;
}

}  // namespace sql
