/*
 * Fills RowWriter's two parallel lists, column names and text values, one column at a time, and
 * makes filtered copies of them through Select. Only, Without and StartingWith are filters over
 * the same lists and keep the columns in their original order.
 */
#include "db/RowWriter.h"

#include "platform/text/Text.h"

void RowWriter::Text(std::string_view column, const std::string& field, std::size_t /*maxBytes*/,
                     ColumnOptions opts) {
    if (!opts.trimOnWrite) {
        Add(column, field);
        return;
    }
    // Only the stored copy goes through text::Trim; the caller's `field` stays as it was.
    Add(column, std::string(text::Trim(field)));
}

std::string RowWriter::Decimal(long long value, int zeroPad) {
    // A positive zeroPad becomes the printf field width, so 7 with zeroPad 3 gives "007". Zero or
    // a negative zeroPad gives the plain decimal, "7".
    return zeroPad > 0 ? text::StrPrintf("%0*lld", zeroPad, value) : std::to_string(value);
}

void RowWriter::Add(std::string_view column, std::string value) {
    if (names_.empty()) {
        // Room for a whole row of most tables at once: a table written row after row builds one writer a row.
        names_.reserve(kTypicalColumns);
        values_.reserve(kTypicalColumns);
    }
    // Names and values are always appended as a pair, so index i of one list belongs to index i of
    // the other, and Select copies them by that shared index.
    names_.emplace_back(column);
    values_.emplace_back(std::move(value));
}

RowWriter RowWriter::Only(std::initializer_list<std::string_view> names) const {
    return Select([&](std::size_t, std::string_view name) {
        // A duplicate in `names` adds nothing, and the result follows the write's column order,
        // not the order of `names`.
        for (const std::string_view wanted : names) {
            if (wanted == name) {
                return true;
            }
        }
        return false;
    });
}

RowWriter RowWriter::Without(std::string_view prefix) const {
    return Select([&](std::size_t, std::string_view name) { return !name.starts_with(prefix); });
}

// The complement of Without for the same prefix: every column lands in exactly one of the two
// results.
RowWriter RowWriter::StartingWith(std::string_view prefix) const {
    return Select([&](std::size_t, std::string_view name) { return name.starts_with(prefix); });
}
