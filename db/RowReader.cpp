/*
 * Reads one column at a time from the current row. A writeOnly column is skipped. A NULL leaves
 * the field untouched, or with nullIsError is reported through the connection. Text is trimmed and
 * cut to its CP932 byte limit. Numbers go through FetchNumber, which takes a stored integer
 * directly and otherwise falls back to the atoi of the trimmed text.
 */
#include "db/RowReader.h"

namespace {
// SQLite's "data type mismatch" code: what a NULL that cannot become a number or text amounts to.
constexpr int kTypeMismatch = 20;
}  // namespace

std::optional<std::string_view> RowReader::Fetch(std::string_view column, ColumnOptions opts) {
    if (opts.writeOnly) {
        return std::nullopt;
    }
    return FetchAt(column, row_.FieldIndex(column), opts);
}

std::optional<std::string_view> RowReader::FetchAt(std::string_view column, int index, ColumnOptions opts) {
    const std::optional<std::string_view> value = row_.FieldText(index);
    if (!value) {
        if (opts.nullIsError) {
            conn_.Fail("Recordset", kTypeMismatch, "NULL in column " + std::string(column));
        }
        return std::nullopt;
    }
    return text::Trim(*value);
}

std::optional<std::int32_t> RowReader::FetchNumber(std::string_view column, ColumnOptions opts) {
    if (opts.writeOnly) {
        return std::nullopt;
    }
    const int index = row_.FieldIndex(column);
    if (const std::optional<long long> number = row_.FieldInteger(index)) {
        // What `atoi` makes of the decimal text: the value modulo 2^32.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*number));
    }
    const std::optional<std::string_view> value = FetchAt(column, index, opts);
    if (!value) {
        return std::nullopt;
    }
    return text::AtoI(*value);
}

void RowReader::Text(std::string_view column, std::string& field, std::size_t maxBytes, ColumnOptions opts) {
    const std::optional<std::string_view> value = Fetch(column, opts);
    if (!value) {
        return;
    }
    // A value already within the limit is assigned whole, so the truncation is run only on text
    // that overruns.
    if (text::Cp932Length(*value) <= maxBytes) {
        field.assign(*value);
        return;
    }
    field = text::Cp932Truncate(*value, maxBytes);
}

std::string RowReader::KeepWithin(std::string value, std::size_t maxBytes) {
    return text::Cp932Length(value) <= maxBytes ? value : text::Cp932Truncate(value, maxBytes);
}
