// Rows several reports share: the page-header row of T_TERM, guard destinations placed by their number, and
// the group rows a read filled.
#pragma once

#include <array>
#include <span>
#include <string>

#include "db/tables/CGroupTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "print/PrintRequest.h"
#include "print/ReportScript.h"
#include "print/ReportText.h"

// T_TERM: terminal ID, name, heading texts A and B, page kind, title.
inline ReportRow PageHeader(const PrintRequest& req, const std::string& name, const std::string& a,
                            const std::string& b, int pageKind = 1, const std::string& title = " ") {
    return {report_text::DisplayTermId(req.TERM_ID), name, a, b, std::to_string(pageKind), title};
}

// The guard destination whose KEIBISAKI_NO is number n (1-64) among the first `count` read, or nullptr.
inline const KEIBISAKI_REC* GuardDestinationNumbered(std::span<const KEIBISAKI_REC> dests, int count,
                                                     long n) {
    const std::string key = report_text::Num2(n);
    for (int i = 0; i < count && i < static_cast<int>(dests.size()); ++i) {
        const KEIBISAKI_REC& d = dests[static_cast<std::size_t>(i)];
        if (d.KEIBISAKI_NO.substr(0, 2) == key) {
            return &d;
        }
    }
    return nullptr;
}

// How many group rows a read-all filled: they come first, and a place past them has neither a number nor a
// name (a row's name alone may be empty).
inline std::size_t GroupRowsRead(std::span<const GRP_REC> groups) {
    std::size_t n = 0;
    while (n < groups.size() && !groups[n].TERM_ID.empty() &&
           !(groups[n].GRP_NO == 0 && groups[n].GRP_NAME.empty())) {
        ++n;
    }
    return n;
}
