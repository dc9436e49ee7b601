/*
 * Turns the hand-written layout file into ExpectedTable lists, parsed once on first use and
 * cached. Lines are read one by one: "set NAME ITEMS" defines a named list, "table NAME COUNT key
 * K1,K2" starts a table, and any other line adds columns to the last table. A column line holds
 * "name type [NOT NULL]" entries separated by '|', optionally preceded by "{list}:", which repeats
 * them with '$' replaced by each list item. Blank and '#' lines are skipped, and any malformed
 * line throws std::runtime_error.
 */
#include "ExpectedSchema.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// Empty pieces between separators are kept, but std::getline drops a trailing empty piece: "a,,b"
// gives three parts, while "a,b," gives two.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, sep)) {
        parts.push_back(part);
    }
    return parts;
}

// Only spaces are trimmed. Tabs stay part of the text.
std::string Strip(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Replace(std::string text, const std::string& with) {
    // The search resumes after the inserted text, so a '$' inside `with` is never replaced again,
    // and an empty `with` simply deletes every '$'.
    for (auto at = text.find('$'); at != std::string::npos; at = text.find('$', at + with.size())) {
        text.replace(at, 1, with);
    }
    return text;
}

// {1-4}, {01-60}, {A,B,C} or {NAME} of a set.
std::vector<std::string> ExpandList(const std::string& list, const std::map<std::string, std::string>& sets) {
    const auto found = sets.find(list);
    // A set name is looked up first, so "{NAME}" uses that set's items and anything else is taken
    // literally.
    const std::string items = found != sets.end() ? found->second : list;
    const auto dash = items.find('-');
    if (dash == std::string::npos) {
        return Split(items, ',');
    }
    const std::string low = items.substr(0, dash);
    // A low bound written with a leading zero fixes the width: "01-60" gives "01" … "60", while
    // "1-4" and "0-3" give unpadded numbers.
    const int width = low.size() > 1 && low[0] == '0' ? static_cast<int>(low.size()) : 1;
    std::vector<std::string> out;
    // A range whose low bound exceeds its high bound yields no items, and the column line then
    // adds nothing.
    for (int n = std::stoi(low); n <= std::stoi(items.substr(dash + 1)); ++n) {
        std::string digits = std::to_string(n);
        while (static_cast<int>(digits.size()) < width) {
            digits.insert(0, "0");
        }
        out.push_back(digits);
    }
    return out;
}

ExpectedColumn ParseColumn(const std::string& text) {
    std::istringstream in(text);
    ExpectedColumn column;
    std::string notWord;
    std::string nullWord;
    in >> column.name >> column.type >> notWord >> nullWord;
    // A missing type always throws. "NOT" and "NULL" must both be present or both absent, so "X
    // INT NOT" throws and "X INT" is taken as nullable.
    if (column.type.empty() || (!notWord.empty() && (notWord != "NOT" || nullWord != "NULL"))) {
        throw std::runtime_error("bad column: " + text);
    }
    column.notNull = !notWord.empty();
    return column;
}

std::vector<ExpectedTable> Load() {
    // Compiled in: the table names also name the test cases, which are listed before any environment is set.
    const std::string path = TERM_DB_LAYOUT_FILE;
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<ExpectedTable> tables;
    std::map<std::string, std::string> sets;
    std::string line;
    while (std::getline(file, line)) {
        line = Strip(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "set") {
            std::string name;
            std::string items;
            // The items are read as one word, so a set's list cannot contain spaces.
            words >> name >> items;
            sets[name] = items;
            continue;
        }
        if (first == "table") {
            ExpectedTable table;
            std::string keyWord;
            std::string key;
            words >> table.name >> table.columnCount >> keyWord >> key;
            // A table line needs the literal word "key" and at least one key column. A comma list
            // like "SOUCHI_ID,CHID" gives a key of two columns.
            if (keyWord != "key" || key.empty()) {
                throw std::runtime_error("bad table line: " + line);
            }
            table.key = Split(key, ',');
            tables.push_back(std::move(table));
            continue;
        }
        if (tables.empty()) {
            throw std::runtime_error("column before any table: " + line);
        }
        // One empty element, so a line without a list is added once, and Replace with an empty
        // string just removes any '$'.
        std::vector<std::string> elements{""};
        std::string columns = line;
        if (line[0] == '{') {
            const auto close = line.find("}:");
            if (close == std::string::npos) {
                throw std::runtime_error("bad list: " + line);
            }
            // For "{1-2}:A$_UMU BYTE | A$_KIND BYTE", the elements are "1" and "2", and the
            // columns come out element by element: A1_UMU, A1_KIND, A2_UMU, A2_KIND.
            elements = ExpandList(line.substr(1, close - 1), sets);
            columns = line.substr(close + 2);
        }
        for (const std::string& element : elements) {
            for (const std::string& column : Split(columns, '|')) {
                tables.back().columns.push_back(ParseColumn(Replace(Strip(column), element)));
            }
        }
    }
    return tables;
}

}  // namespace

const std::vector<ExpectedTable>& ExpectedTermDbTables() {
    // A function-local static is initialised once. If Load throws, the exception reaches the
    // caller, and the next call tries to load again.
    static const std::vector<ExpectedTable> kTables = Load();
    return kTables;
}
