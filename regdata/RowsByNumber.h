// The rows of a numbered table (mail destinations, groups, channels, controllers, unlock areas, guard
// destinations) put each at the place its own number names, never at its position in a read: number n goes
// to place n-1. A row whose number names no place, or two rows naming one place, refuse the whole table, so
// that no record is built from a row meant for another place.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/sql/Sql.h"

namespace regrec {

// The place a stored number names among `places` places: a number written with digits only (no sign, blank,
// point or other character, as a backup's restore takes one) of 1 to `places`; nothing for any other value.
std::optional<std::size_t> NumberedPlace(std::string_view stored, std::size_t places);

// Where the numbered table is, for the check of its numbers as stored.
struct NumberedRows {
    std::string_view table;   // "M_TOKMAIL"
    std::string_view column;  // "MAIL_NO"
    std::string_view where;   // "WHERE TERM_ID = ?"
    sql::Params key;
};

// How many rows `rows` selects, when the number of each, as the database holds it, names one of `places`
// places and no two name the same one; nothing otherwise. A number the row record could not hold (a text, a
// negative number, one beyond a byte) is refused here, before the record's field would turn it into another
// number. Throws sql::Error on a database error.
std::optional<std::size_t> CountNumberedRows(sql::Connection& conn, const NumberedRows& rows,
                                             std::size_t places);

// Each row at the place its number (`numberOf(row)`) names; places no row names keep what they hold. The
// places named, or nothing when a number names no place or two rows name one place.
template <class Rec, std::size_t N, class NumberOf>
std::optional<std::bitset<N>> PlaceByNumber(std::span<const Rec> rows, std::array<Rec, N>& places,
                                            NumberOf numberOf) {
    std::bitset<N> named;
    for (const Rec& row : rows) {
        const long long number = numberOf(row);
        if (number < 1 || number > static_cast<long long>(N) ||
            named.test(static_cast<std::size_t>(number - 1))) {
            return std::nullopt;
        }
        named.set(static_cast<std::size_t>(number - 1));
        places[static_cast<std::size_t>(number - 1)] = row;
    }
    return named;
}

}  // namespace regrec
