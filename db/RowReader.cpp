#include "db/RowReader.h"

namespace {
// SQLite's "data type mismatch" code: what a NULL that cannot become a number or text amounts to.
constexpr int kTypeMismatch = 20;
}  // namespace

std::optional<std::string> RowReader::Fetch(std::string_view column, ColumnOptions opts) {
    if (opts.writeOnly) {
        return std::nullopt;
    }
    const std::optional<std::string_view> value = rs_.FieldView(column);
    if (!value) {
        if (opts.nullIsError) {
            conn_.Fail("Recordset", kTypeMismatch, "NULL in column " + std::string(column));
        }
        return std::nullopt;
    }
    return std::string(text::Trim(*value));
}

void RowReader::Text(std::string_view column, std::string& field, std::size_t maxBytes, ColumnOptions opts) {
    const std::optional<std::string> value = Fetch(column, opts);
    if (!value) {
        return;
    }
    field = KeepWithin(*value, maxBytes);
}

std::string RowReader::KeepWithin(std::string value, std::size_t maxBytes) {
    return text::Cp932Length(value) <= maxBytes ? value : text::Cp932Truncate(value, maxBytes);
}
