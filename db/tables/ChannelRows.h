// The operations the two channel tables (M_INPUTDEV, M_OUTPUTDEV) share: rows keyed by the terminal, the
// device code SOUCHI_ID and the channel number CHID, read and deleted one device at a time. Every function
// throws sql::Error like TableRows and returns the table operation's success value.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "db/TableRows.h"

template <class Desc>
struct ChannelRows {
    using Rec = typename Desc::Rec;
    using Rows = TableRows<Desc>;

    static constexpr std::string_view kByChannel = "WHERE TERM_ID = ? AND SOUCHI_ID = ? AND CHID = ?";

    static sql::Params ChannelKey(const Rec& rec) { return {rec.TERM_ID, rec.SOUCHI_ID, sql::Num(rec.CHID)}; }

    // 1 written as the mode allows, 0 refused.
    static int Write(sql::Connection& conn, const Rec& rec, WriteMode mode) {
        return Rows(conn).Write(rec, kByChannel, ChannelKey(rec), mode) == WriteOutcome::Refused ? 0 : 1;
    }

    // The channels of element 0's device, ascending by CHID, within the span.
    template <class OnRow>
    static void ReadDevice(sql::Connection& conn, std::span<Rec> recs, OnRow&& onRow) {
        if (recs.empty()) {
            return;
        }
        Rows(conn).ReadAll(recs, "WHERE TERM_ID = ? AND SOUCHI_ID = ? ORDER BY CHID",
                           {recs[0].TERM_ID, recs[0].SOUCHI_ID}, onRow);
    }

    static int DeleteDevice(sql::Connection& conn, const Rec& rec) {
        Rows(conn).Delete("WHERE TERM_ID = ? AND SOUCHI_ID = ?", {rec.TERM_ID, rec.SOUCHI_ID});
        return 1;
    }

    // The channel's name column into `name`; left as it is without a row or for NULL.
    static int ReadName(sql::Connection& conn, const Rec& rec, std::string& name, std::size_t maxBytes) {
        if (auto value = Rows(conn).SingleText(Desc::kNameColumn, maxBytes, kByChannel, ChannelKey(rec))) {
            name = std::move(*value);
        }
        return 1;
    }
};
