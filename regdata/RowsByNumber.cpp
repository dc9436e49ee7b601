/*
 * Checks, before any record is built, that a numbered table's stored numbers each name their own
 * place. NumberedPlace turns one stored text into a place. CountNumberedRows applies it to every
 * selected row and keeps one mark per place to catch a second row on the same place.
 */
#include "regdata/RowsByNumber.h"

#include <string>
#include <vector>

namespace regrec {

std::optional<std::size_t> NumberedPlace(std::string_view stored, std::size_t places) {
    if (stored.empty()) {
        return std::nullopt;
    }
    std::size_t number = 0;
    for (const char c : stored) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::size_t>(c - '0');
        if (number > places) {
            return std::nullopt;  // also stops before a long text of digits could overflow
        }
    }
    // "0" and "00" arrive here as 0 and name no place; "09" gives place 8 when there are at least
    // 9 places.
    if (number < 1) {
        return std::nullopt;
    }
    return number - 1;
}

std::optional<std::size_t> CountNumberedRows(sql::Connection& conn, const NumberedRows& rows,
                                             std::size_t places) {
    sql::Cursor numbers(conn,
                        "SELECT " + sql::QuoteIdent(rows.column) + " FROM " + sql::QuoteIdent(rows.table) +
                            " " + std::string(rows.where),
                        rows.key);
    std::vector<bool> named(places, false);
    std::size_t count = 0;
    while (numbers.Next()) {
        const std::optional<std::string_view> stored = numbers.FieldText(0);
        // A NULL number gives no text and refuses the table just as a bad number does; an empty
        // selection counts 0.
        const std::optional<std::size_t> place = stored ? NumberedPlace(*stored, places) : std::nullopt;
        if (!place || named[*place]) {
            return std::nullopt;
        }
        named[*place] = true;
        ++count;
    }
    return count;
}

}  // namespace regrec
