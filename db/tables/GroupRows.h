// The row description both group tables share, and the one read of all groups of a terminal that CGroupTable
// and CGroupListTable make.
#pragma once

#include <span>
#include <string_view>

#include "db/TableRows.h"
#include "db/tables/CGroupTable.h"

struct GroupDesc {
    using Rec = GRP_REC;
    using R = GRP_REC;
    static constexpr std::string_view kTable = "M_JYUNKAI_GRP";
    static constexpr std::string_view kTenantoTable = "M_TENANTO_GRP";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        m.Number("GRP_NO", r.GRP_NO);
        m.Text("GRP_NAME", r.GRP_NAME, R::GRP_NAME_LEN, {.trimOnWrite = true});
        for (std::size_t i = 0; i < R::kMembers; ++i) {
            m.Text("GRP_ERIA" + std::to_string(i + 1), r.GRP_ERIA[i], R::GRP_ERIA_LEN, {.nullIsError = true});
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }

    static std::string_view Table(int selector) { return selector == 0 ? kTable : kTenantoTable; }

    // Reads in GRP_NO order: callers take a group's place from its number, and an unordered read would only
    // line up by chance.
    static void ReadAll(sql::Connection& conn, std::string_view table, std::span<GRP_REC> recs) {
        TableRows<GroupDesc>(conn, table)
            .ReadAll(recs, "WHERE TERM_ID = ? ORDER BY GRP_NO", {recs[0].TERM_ID});
    }
};
