/*
 * Finds cards across terminals. BuildCardQuery turns a search condition into one parameterised
 * SELECT. SearchCards runs it against each terminal's database opened by SearchDb on
 * CardSearchConn, collecting hits and the terminals it could not search. The other readers open
 * one terminal the same way to page through its matching cards, read a customer card's areas or a
 * master card's groups, or count cards by kind. Database errors are reported through CDbAccess and
 * become a false return, an empty result or a skipped terminal.
 */
#include "cards/CardSearch.h"

#include <algorithm>
#include <optional>

#include "cards/SearchDb.h"
#include "platform/text/Text.h"

namespace cards {

namespace {

// Trims spaces, tabs and line ends from both ends; text made only of these becomes empty.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Key kind 1 searches by card ID; any other value searches by serial.
const char* KeyColumn(int keyKind) {
    return keyKind == 1 ? "ID_18KETA" : "SERIAL_NO";
}

}  // namespace

// Puts a backslash before %, _ and backslash, matching the ESCAPE '\' clause, so "a_b%" becomes
// "a\_b\%" and a holder name matches literally.
std::string EscapeLike(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

CardQuery BuildCardQuery(const CardCondition& c) {
    CardQuery q;
    std::vector<std::string> where;
    // Patrol and master share M_JYUNKAI_CARD and are told apart by CARD_KIND: 0 for master, 1 for
    // patrol or any other kind.
    switch (c.cardKind) {
        case kSearchCustomer:
            q.text = "SELECT SERIAL_NO, ID_18KETA, CARD_NAME FROM M_KOKYAKU_CARD";
            break;
        case kSearchMaint:
            q.text = "SELECT SERIAL_NO, ID_18KETA, CARD_NAME FROM M_HOSYU_CARD";
            break;
        default:
            q.text = "SELECT SERIAL_NO, ID_18KETA, CARD_NAME FROM M_JYUNKAI_CARD";
            where.push_back("CARD_KIND = ?");
            q.params.push_back(sql::Num(c.cardKind == kSearchMaster ? 0 : 1));
    }
    // Each condition adds its clause and its parameter together, keeping placeholders and params
    // in the same order.
    if (!c.key.empty()) {
        where.push_back(std::string(KeyColumn(c.keyKind)) + " = ?");
        q.params.push_back(c.key);
    }
    if (!c.holder.empty()) {
        where.push_back("CARD_NAME LIKE ? ESCAPE '\\'");
        // The holder text may appear anywhere within CARD_NAME.
        q.params.push_back("%" + EscapeLike(c.holder) + "%");
    }
    // The first clause gets WHERE and the rest AND. A master search by serial and holder becomes
    // "... WHERE CARD_KIND = ? AND SERIAL_NO = ? AND CARD_NAME LIKE ? ESCAPE '\'".
    for (std::size_t i = 0; i < where.size(); ++i)
        q.text += (i == 0 ? " WHERE " : " AND ") + where[i];
    // Results sort by card ID only when a card ID key is given; otherwise they sort by serial.
    q.text += std::string(" ORDER BY ") + (c.keyKind == 1 && !c.key.empty() ? "ID_18KETA" : "SERIAL_NO");
    return q;
}

// Fills a local list and moves it into terminals only after every row is read, so a failure leaves
// the caller's vector unchanged.
bool LoadTerminalList(std::vector<SearchTerminal>& terminals) {
    try {
        sql::Recordset rs(*SystemConn, "SELECT TERM_ID, TERM_NAME FROM M_TERMINFO ORDER BY TERM_ID");
        std::vector<SearchTerminal> list;
        for (; !rs.IsEOF(); rs.MoveNext())
            list.push_back({Trim(rs.Field(0).value_or("")), Trim(rs.Field(1).value_or(""))});
        terminals = std::move(list);
        return true;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(SystemConn);
        return false;
    }
}

SearchOutcome SearchCards(const std::vector<SearchTerminal>& terminals, const CardCondition& condition,
                          const SearchProgress& progress) {
    SearchOutcome out;
    const CardQuery query = BuildCardQuery(condition);
    // Patrol and maintenance searches list a terminal at most once, however many cards match.
    // Customer and master searches add one hit per matching card.
    const bool once = condition.cardKind == kSearchPatrol || condition.cardKind == kSearchMaint;
    for (std::size_t i = 0; i < terminals.size(); ++i) {
        // progress is called before each terminal with its index and the total; returning false
        // stops the loop and keeps the hits found so far.
        if (progress && !progress(i, terminals.size())) {
            out.cancelled = true;
            break;
        }
        const SearchTerminal& t = terminals[i];
        const SearchDb db(t.termId);
        // A terminal whose database cannot be opened or queried goes into skipped instead of
        // failing the whole search.
        if (!db.Open()) {
            out.skipped.push_back(t.termId);
            continue;
        }
        try {
            const sql::Recordset rs(*CardSearchConn, query.text, query.params);
            const long found = once ? std::min(rs.RecordCount(), 1L) : rs.RecordCount();
            for (long n = 0; n < found; ++n)
                out.hits.push_back({t.termId, t.name});
        } catch (const sql::Error&) {
            CDbAccess::ReportAdoErrors(CardSearchConn);
            out.skipped.push_back(t.termId);
        }
    }
    // Orders hits by terminal ID; the sort is stable, so hits of one terminal keep their order.
    std::stable_sort(out.hits.begin(), out.hits.end(),
                     [](const CardHit& a, const CardHit& b) { return a.termId < b.termId; });
    return out;
}

// Skips the first `from` records, then passes each record's serial, card ID and name to take until
// take returns false or the records end. Returns false only when the database cannot be opened or
// the query fails.
bool ReadTerminalCards(const std::string& termId, const CardCondition& condition, std::size_t from,
                       const std::function<bool(const FoundCard&)>& take) {
    const SearchDb db(termId);
    if (!db.Open())
        return false;
    try {
        const CardQuery query = BuildCardQuery(condition);
        sql::Recordset rs(*CardSearchConn, query.text, query.params);
        for (std::size_t n = 0; n < from && !rs.IsEOF(); ++n)
            rs.MoveNext();
        for (; !rs.IsEOF(); rs.MoveNext())
            if (!take({rs.Field(0), rs.Field(1), rs.Field(2)}))
                break;
        return true;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(CardSearchConn);
        return false;
    }
}

// With 13 skipped terminals, the text is the count line, ten terminal IDs, and a last line with
// the remaining 3.
std::string SkippedTerminalsText(const std::vector<std::string>& skipped) {
    constexpr std::size_t kNamed = 10;
    std::string out = text::StrPrintf("検索できなかった送信機：%zu件", skipped.size());
    for (std::size_t i = 0; i < skipped.size() && i < kNamed; ++i)
        out += "\n" + skipped[i];
    if (skipped.size() > kNamed)
        out += text::StrPrintf("\nほか%zu件", skipped.size() - kNamed);
    return out;
}

// Returns empty both when the terminal cannot be opened and when no card matches; failed is set
// only on a query error. Only the first matching record is read.
std::string ReadCustomerAreas(const std::string& termId, int keyKind, const std::string& key, bool* failed) {
    const SearchDb db(termId);
    if (!db.Open())
        return {};
    try {
        const sql::Recordset rs(
            *CardSearchConn,
            std::string("SELECT ERIA_CH FROM M_KOKYAKU_CARD WHERE ") + KeyColumn(keyKind) + " = ?", {key});
        if (rs.RecordCount() == 0)
            return {};
        std::string areas;
        // Each character of ERIA_CH is followed by a tab, so "101" becomes "1\t0\t1\t", the form
        // CoverageFields splits.
        for (const char c : rs.Field(0).value_or(""))
            areas += std::string(1, c) + "\t";
        return areas;
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(CardSearchConn);
        if (failed != nullptr)
            *failed = true;
        return {};
    }
}

// flag is left untouched when the database cannot be opened. Otherwise it is set, even after a
// query error, and any groups read before the error are returned.
std::string ReadMasterGroups(const std::string& termId, int keyKind, const std::string& key, int& flag,
                             bool* failed) {
    const SearchDb db(termId);
    if (!db.Open())
        return {};
    int kind = 0;
    std::string groups;
    try {
        const sql::Recordset rs(
            *CardSearchConn,
            std::string("SELECT ERIA_GRP1, ERIA_GRP2, ERIA_GRP3, ERIA_GRP4, ERIA_GRP5, ERIA_GRP6, "
                        "ERIA_GRP7, ERIA_GRP8 FROM M_JYUNKAI_CARD WHERE ") +
                KeyColumn(keyKind) + " = ? AND CARD_KIND = 0",
            {key});
        // Reads only the first record. Null, zero or negative group values are skipped, and 255 or
        // more is written as "-1". flag follows the last group appended: 1 if it was 255 or more,
        // else 0.
        for (int g = 0; rs.RecordCount() > 0 && g < 8; ++g) {
            const std::optional<std::string> value = rs.Field(g);
            if (!value)
                continue;
            const std::string text = Trim(*value);
            const int number = text::AtoI(text);
            if (number <= 0)
                continue;
            groups += (number >= 255 ? std::string("-1") : text) + "\t";
            kind = number >= 255 ? 1 : 0;
        }
    } catch (const sql::Error&) {
        CDbAccess::ReportAdoErrors(CardSearchConn);
        if (failed != nullptr)
            *failed = true;
    }
    flag = kind;
    return groups;
}

std::vector<std::string> CoverageFields(const std::string& column) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Splits on tabs. A trailing tab adds no empty field, so "1\t0\t1\t" gives three fields, while
    // "1\t\t1" gives "1", "", "1".
    for (std::size_t tab = column.find('\t'); tab != std::string::npos; tab = column.find('\t', start)) {
        fields.push_back(column.substr(start, tab - start));
        start = tab + 1;
    }
    if (start < column.size())
        fields.push_back(column.substr(start));
    return fields;
}

// Area numbers start at 1: fields "1", "0", "1" give areas 1 and 3. Fields past the 64th are
// ignored.
std::vector<int> SelectedAreas(const std::string& areaList) {
    constexpr int kAreaCount = 64;
    const std::vector<std::string> fields = CoverageFields(areaList);
    std::vector<int> areas;
    for (int a = 1; a <= kAreaCount && a <= static_cast<int>(fields.size()); ++a) {
        if (text::AtoI(fields[static_cast<std::size_t>(a - 1)]) == 1)
            areas.push_back(a);
    }
    return areas;
}

// counts holds customer, master, patrol and maintenance totals in that order. Each hit's terminal
// is queried, so a terminal in several hits adds its counts once per hit.
std::array<long, 4> CountCardsByKind(const std::vector<CardHit>& hits, std::vector<std::string>& skipped) {
    std::array<long, 4> counts{};
    static const char* const kQueries[] = {
        "SELECT COUNT(*) FROM M_KOKYAKU_CARD", "SELECT COUNT(*) FROM M_JYUNKAI_CARD WHERE CARD_KIND = 0",
        "SELECT COUNT(*) FROM M_JYUNKAI_CARD WHERE CARD_KIND = 1", "SELECT COUNT(*) FROM M_HOSYU_CARD"};
    for (const CardHit& hit : hits) {
        const SearchDb db(hit.termId);
        if (!db.Open()) {
            skipped.push_back(hit.termId);
            continue;
        }
        try {
            std::array<long, 4> one{};
            // A terminal's four counts are added only after all four queries succeed, so a failing
            // terminal adds nothing and goes to skipped.
            for (std::size_t k = 0; k < one.size(); ++k)
                one[k] = text::AtoI(sql::Recordset(*CardSearchConn, kQueries[k]).Field(0).value_or("0"));
            for (std::size_t k = 0; k < one.size(); ++k)
                counts[k] += one[k];
        } catch (const sql::Error&) {
            CDbAccess::ReportAdoErrors(CardSearchConn);
            skipped.push_back(hit.termId);
        }
    }
    return counts;
}

}  // namespace cards
