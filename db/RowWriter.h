// Builds the two parallel lists of a write: the column names and their values, every value a text (numbers in
// decimal, zero-padded where a column asks for it). Texts go as the record carries them unless the column is
// trimmed on write; the record itself is never changed.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "db/ColumnOptions.h"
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

    // The columns `keep(index, name)` accepts, in their order: one pass of a write that a table makes in
    // several statements (see TableRows::StoreInPasses).
    template <class Keep>
    RowWriter Select(Keep&& keep) const {
        RowWriter pass;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (keep(i, std::string_view(names_[i]))) {
                pass.names_.push_back(names_[i]);
                pass.values_.push_back(values_[i]);
            }
        }
        return pass;
    }
    // Columns [first, last) of the write.
    RowWriter Slice(std::size_t first, std::size_t last) const {
        return Select([&](std::size_t i, std::string_view) { return i >= first && i < last; });
    }
    // The columns whose name is among `names`, in the write's order.
    RowWriter Only(std::initializer_list<std::string_view> names) const;
    // The columns whose name starts with `prefix`, and all the others.
    RowWriter StartingWith(std::string_view prefix) const;
    RowWriter Without(std::string_view prefix) const;

    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<sql::Value>& Values() const { return values_; }

  private:
    static constexpr std::size_t kTypicalColumns = 48;

    static std::string Decimal(long long value, int zeroPad);
    void Add(std::string_view column, std::string value);

    std::vector<std::string> names_;
    std::vector<sql::Value> values_;
};
