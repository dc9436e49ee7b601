// Builds the two parallel lists of a write: the column names and their values, every value a text (numbers in
// decimal, zero-padded where a column asks for it). Texts go as the record carries them unless the column is
// trimmed on write; the record itself is never changed.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/tables/ColumnOptions.h"
#include "platform/sql/Sql.h"

class RowWriter {
  public:
    void Text(std::string_view column, const std::string& field, std::size_t maxBytes,
              ColumnOptions opts = {});

    template <std::integral T>
    void Number(std::string_view column, const T& field, ColumnOptions opts = {}) {
        Add(column, Decimal(static_cast<long long>(field), opts.zeroPad));
    }

    // Each element as one decimal digit (0-9); a flag above 9 is written as 1, since a larger value has no
    // digit and the column only tells set from unset.
    template <std::size_t N>
    void Digits(std::string_view column, const std::array<std::uint8_t, N>& field, ColumnOptions opts = {}) {
        std::string digits(N, '0');
        for (std::size_t j = 0; j < N; ++j) {
            digits[j] = static_cast<char>('0' + (field[j] <= 9 ? field[j] : 1));
        }
        Text(column, digits, N, opts);
    }

    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<sql::Value>& Values() const { return values_; }

  private:
    static std::string Decimal(long long value, int zeroPad);
    void Add(std::string_view column, std::string value);

    std::vector<std::string> names_;
    std::vector<sql::Value> values_;
};
