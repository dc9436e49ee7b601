// Maps the current row of a recordset into a row record, column by column and by name:
// - a NULL leaves the field as it was (a numbered run treats it as a database error instead);
// - the text is trimmed at both ends (ASCII white space only, so a full-width space stays);
// - a text field keeps at most its CP932 byte limit, cut on a character boundary, so a value edited outside
//   the program can never overrun what the terminal's fixed fields hold;
// - a number field gets the C `atoi` of the text, stored in the field's width with C's wrap-around.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/ColumnOptions.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

class RowReader {
  public:
    // The current row of a recordset or of a cursor.
    RowReader(sql::Connection& conn, const sql::CurrentRow& row) : conn_(conn), row_(row) {}

    void Text(std::string_view column, std::string& field, std::size_t maxBytes, ColumnOptions opts = {});

    template <std::integral T>
    void Number(std::string_view column, T& field, ColumnOptions opts = {}) {
        if (const std::optional<std::int32_t> value = FetchNumber(column, opts)) {
            field = static_cast<T>(*value);
        }
    }

    // A text of decimal digits held as one small number per character (M_KOKYAKU_CARD.ERIA_CH): element j is
    // the digit at position j; a non-digit and every position past the end give 0.
    template <std::size_t N>
    void Digits(std::string_view column, std::array<std::uint8_t, N>& field, ColumnOptions opts = {}) {
        const std::optional<std::string_view> value = Fetch(column, opts);
        if (!value) {
            return;
        }
        for (std::size_t j = 0; j < N; ++j) {
            const char c = j < value->size() ? (*value)[j] : '\0';
            field[j] = (c >= '0' && c <= '9') ? static_cast<std::uint8_t>(c - '0') : 0;
        }
    }

    // A text kept within its CP932 byte limit, cut on a character boundary.
    static std::string KeepWithin(std::string value, std::size_t maxBytes);

  private:
    // The trimmed text of the column (a view of the row, valid while it is current), or nothing when the
    // field is to be left as it is.
    std::optional<std::string_view> Fetch(std::string_view column, ColumnOptions opts);
    // The C `atoi` of the column, or nothing when the field is to be left as it is. A value the database
    // keeps as a whole number is taken as that number: its decimal text would give the same.
    std::optional<std::int32_t> FetchNumber(std::string_view column, ColumnOptions opts);
    std::optional<std::string_view> FetchAt(std::string_view column, int index, ColumnOptions opts);

    sql::Connection& conn_;
    const sql::CurrentRow& row_;
};
