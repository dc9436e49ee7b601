/*
 * Builds a row write as column names and their text values kept side by side.
 */
#include "db/tables/RowWriter.h"

#include "platform/text/Text.h"

void RowWriter::Text(std::string_view column, const std::string& field, std::size_t /*maxBytes*/,
                     ColumnOptions opts) {
    if (!opts.trimOnWrite) {
        Add(column, field);
        return;
    }
    // With trimOnWrite, the trimmed text is stored instead of the field as given.
    Add(column, std::string(text::Trim(field)));
}

std::string RowWriter::Decimal(long long value, int zeroPad) {
    // A positive zeroPad pads the number to that width, so 7 with 2 gives "07". Otherwise the
    // number is written as plain digits.
    return zeroPad > 0 ? text::StrPrintf("%0*lld", zeroPad, value) : std::to_string(value);
}

void RowWriter::Add(std::string_view column, std::string value) {
    // names_ and values_ always grow together, so index i in one matches index i in the other.
    names_.emplace_back(column);
    values_.emplace_back(std::move(value));
}
