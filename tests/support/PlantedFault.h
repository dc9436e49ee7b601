// A write fault for a database the code under test writes: every statement that writes the named table of a
// database whose file has the named file name (the last part of its path) fails before it runs, with
// "injected fault", as a constraint of the table would: the statement fails as an sql::Error and its
// transaction is left to the caller. It acts through the sql layer's step fault on every connection of this
// process, those already open included; the file is not changed and no other process sees it. Planted while
// the object lives.
//
// The statement is read as the program writes them: INSERT [OR ...] INTO, REPLACE INTO, UPDATE [OR ...] and
// DELETE FROM, after a WITH clause or not, the table's name quoted or not and qualified by its schema or not
// (unqualified, it is the table SQLite would take: TEMP, main, then the attached databases).
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sql/Sql.h"

class PlantedFault {
  public:
    // Every `event` ("INSERT", "UPDATE", "DELETE") on the table fails.
    static PlantedFault FailOn(std::string fileName, std::string event, std::string table) {
        Fault f;
        f.fileName = std::move(fileName);
        f.event = std::move(event);
        f.table = std::move(table);
        return PlantedFault(std::move(f));
    }
    // The commit of every transaction on the named database file (the main one of its connection) fails, and
    // the transaction stays open, as a deferred constraint broken by the transaction fails it.
    static PlantedFault FailCommit(std::string fileName) { return FailOn(std::move(fileName), "COMMIT", ""); }
    // The same for the database file a connection has open.
    static PlantedFault FailOn(const sql::Connection& conn, std::string event, std::string table) {
        return FailOn(std::filesystem::path(conn.Path()).filename().string(), std::move(event),
                      std::move(table));
    }

    // Narrows the fault to a statement that gives `column` a value (the row's new value: a bound parameter or
    // a literal of an INSERT's values or an UPDATE's SET) that `holds`.
    PlantedFault&& WhenNew(std::string column, std::function<bool(const sql::Value&)> holds) && {
        Edit([&](Fault& f) { f.newValues.emplace_back(std::move(column), std::move(holds)); });
        return std::move(*this);
    }
    // The same for the value `value`.
    PlantedFault&& WhenNew(std::string column, std::optional<std::string> value) && {
        return std::move(*this).WhenNew(
            std::move(column), [value = std::move(value)](const sql::Value& v) { return v == value; });
    }
    // Narrows the fault to an UPDATE that sets `column`.
    PlantedFault&& Setting(std::string column) && {
        Edit([&](Fault& f) { f.setting.push_back(std::move(column)); });
        return std::move(*this);
    }
    // The failing statement first rolls the whole transaction back, as a full disk or an I/O error may.
    PlantedFault&& RollingBack() && {
        Edit([](Fault& f) { f.rollback = true; });
        return std::move(*this);
    }

    PlantedFault(PlantedFault&& other) noexcept {
        const std::lock_guard lock(Mutex());
        for (Fault& f : Faults()) {
            if (f.owner == &other) {
                f.owner = this;
            }
        }
    }
    PlantedFault(const PlantedFault&) = delete;
    PlantedFault& operator=(const PlantedFault&) = delete;
    PlantedFault& operator=(PlantedFault&&) = delete;
    ~PlantedFault() {
        const std::lock_guard lock(Mutex());
        std::erase_if(Faults(), [this](const Fault& f) { return f.owner == this; });
        if (Faults().empty()) {
            sql::SetStepFault(nullptr);
        }
    }

    // What a statement text writes, as far as a fault looks at it (a commit as the event COMMIT, of no
    // table); nothing for a statement that writes no table row (a read, BEGIN, CREATE ...).
    struct Write {
        std::string event;   // INSERT, UPDATE or DELETE
        std::string schema;  // empty when unqualified
        std::string table;
        // The columns given a value, each with its value: a parameter's number (from 1), or a literal.
        struct Assigned {
            std::string column;
            int param = 0;
            std::optional<std::string> literal;
            bool known = false;  // false for an expression of more than one token
        };
        std::vector<Assigned> assigned;
    };
    static std::optional<Write> ReadWrite(std::string_view text) {
        const std::vector<Token> tokens = Tokenize(text);
        if (!tokens.empty() && (tokens[0].Is("COMMIT") || tokens[0].Is("END"))) {
            Write commit;
            commit.event = "COMMIT";
            return commit;
        }
        std::size_t i = 0;
        if (i < tokens.size() && tokens[i].Is("WITH")) {
            // Past the common table expressions to the statement they are for.
            int depth = 0;
            while (i < tokens.size() && !(depth == 0 && IsEventWord(tokens[i]))) {
                depth += tokens[i].Is("(") ? 1 : tokens[i].Is(")") ? -1 : 0;
                ++i;
            }
        }
        if (i >= tokens.size() || !IsEventWord(tokens[i])) {
            return std::nullopt;
        }
        Write w;
        w.event = tokens[i].Is("REPLACE") ? "INSERT" : Upper(tokens[i].text);
        ++i;
        if (i + 1 < tokens.size() && tokens[i].Is("OR")) {
            i += 2;
        }
        if (i < tokens.size() && (tokens[i].Is("INTO") || tokens[i].Is("FROM"))) {
            ++i;
        }
        if (i >= tokens.size() || !tokens[i].IsName()) {
            return std::nullopt;
        }
        w.table = tokens[i++].text;
        if (i + 1 < tokens.size() && tokens[i].Is(".") && tokens[i + 1].IsName()) {
            w.schema = std::exchange(w.table, tokens[i + 1].text);
            i += 2;
        }
        if (w.event == "INSERT") {
            ReadInsertValues(tokens, i, w);
        } else if (w.event == "UPDATE") {
            ReadUpdateSet(tokens, i, w);
        }
        return w;
    }

  private:
    struct Fault {
        std::string fileName;
        std::string event;
        std::string table;
        std::vector<std::pair<std::string, std::function<bool(const sql::Value&)>>> newValues;
        std::vector<std::string> setting;
        bool rollback = false;
        const PlantedFault* owner = nullptr;
    };

    explicit PlantedFault(Fault fault) {
        fault.owner = this;
        const std::lock_guard lock(Mutex());
        Faults().push_back(std::move(fault));
        sql::SetStepFault(&Check);
    }
    template <typename F>
    void Edit(F&& change) {
        const std::lock_guard lock(Mutex());
        for (Fault& f : Faults()) {
            if (f.owner == this) {
                change(f);
            }
        }
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Fault>& Faults() {
        static std::vector<Fault> faults;
        return faults;
    }

    struct Token {
        enum Kind { Word, Quoted, String, Param, Punct } kind;
        std::string text;
        bool Is(std::string_view word) const {
            return (kind == Word || kind == Punct) && Upper(text) == word;
        }
        bool IsName() const { return kind == Word || kind == Quoted; }
    };
    static std::string Upper(std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return out;
    }
    static bool IsEventWord(const Token& t) {
        return t.Is("INSERT") || t.Is("REPLACE") || t.Is("UPDATE") || t.Is("DELETE");
    }
    static bool IsWordChar(char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) != 0 || c == '_' || c == '$' || u >= 0x80;
    }
    // The tokens of a statement text; a quoted name or a string literal is kept without its quotes.
    static std::vector<Token> Tokenize(std::string_view s) {
        std::vector<Token> tokens;
        std::size_t i = 0;
        const auto quoted = [&](char close, Token::Kind kind) {
            std::string text;
            for (++i; i < s.size(); ++i) {
                if (s[i] == close) {
                    if (i + 1 < s.size() && s[i + 1] == close && close != ']') {
                        text += close;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i];
            }
            tokens.push_back({kind, std::move(text)});
        };
        while (i < s.size()) {
            const char c = s[i];
            if (std::isspace(static_cast<unsigned char>(c)) != 0) {
                ++i;
            } else if (s.substr(i, 2) == "--") {
                i = std::min(s.size(), s.find('\n', i));
            } else if (s.substr(i, 2) == "/*") {
                const std::size_t end = s.find("*/", i + 2);
                i = end == std::string_view::npos ? s.size() : end + 2;
            } else if (c == '"') {
                quoted('"', Token::Quoted);
            } else if (c == '`') {
                quoted('`', Token::Quoted);
            } else if (c == '[') {
                quoted(']', Token::Quoted);
            } else if (c == '\'') {
                quoted('\'', Token::String);
            } else if (c == '?') {
                std::size_t end = i + 1;
                while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])) != 0) {
                    ++end;
                }
                tokens.push_back({Token::Param, std::string(s.substr(i + 1, end - i - 1))});
                i = end;
            } else if (IsWordChar(c)) {
                std::size_t end = i;
                while (end < s.size() && IsWordChar(s[end])) {
                    ++end;
                }
                tokens.push_back({Token::Word, std::string(s.substr(i, end - i))});
                i = end;
            } else {
                tokens.push_back({Token::Punct, std::string(1, c)});
                ++i;
            }
        }
        // Parameters numbered as SQLite numbers them: a bare ? takes the number after the largest so far.
        int largest = 0;
        for (Token& t : tokens) {
            if (t.kind == Token::Param) {
                const int n = t.text.empty() ? largest + 1 : std::stoi(t.text);
                largest = std::max(largest, n);
                t.text = std::to_string(n);
            }
        }
        return tokens;
    }
    // The value of one expression (tokens [from, to)): known when it is a single parameter or literal.
    static void ReadValue(const std::vector<Token>& tokens, std::size_t from, std::size_t to,
                          Write::Assigned& a) {
        if (to != from + 1) {
            return;
        }
        const Token& t = tokens[from];
        a.known = t.kind != Token::Quoted && t.kind != Token::Punct;
        if (t.kind == Token::Param) {
            a.param = std::stoi(t.text);
        } else if (t.kind == Token::String || (t.kind == Token::Word && !t.Is("NULL"))) {
            a.literal = t.text;
        }
    }
    // The end of the expression that starts at `i`: the next comma or closing parenthesis of its level, or a
    // word that ends an UPDATE's SET.
    static std::size_t ExpressionEnd(const std::vector<Token>& tokens, std::size_t i) {
        int depth = 0;
        for (; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (depth == 0 && (t.Is(",") || t.Is(")") || t.Is("FROM") || t.Is("WHERE") || t.Is("RETURNING") ||
                               t.Is("ORDER") || t.Is("LIMIT") || t.Is(";"))) {
                break;
            }
            depth += t.Is("(") ? 1 : t.Is(")") ? -1 : 0;
        }
        return i;
    }
    // An INSERT's values; without a list of columns they are named later, from the table's columns.
    static void ReadInsertValues(const std::vector<Token>& tokens, std::size_t i, Write& w) {
        if (i < tokens.size() && tokens[i].Is("AS")) {
            i += 2;
        }
        const bool listed = i < tokens.size() && tokens[i].Is("(");
        if (listed) {
            for (++i; i < tokens.size() && !tokens[i].Is(")"); ++i) {
                if (tokens[i].IsName()) {
                    w.assigned.emplace_back().column = tokens[i].text;
                }
            }
            ++i;
        }
        if (i + 1 >= tokens.size() || !tokens[i].Is("VALUES") || !tokens[i + 1].Is("(")) {
            return;
        }
        i += 2;
        for (std::size_t n = 0;; ++n) {
            if (!listed) {
                w.assigned.emplace_back();
            }
            if (n >= w.assigned.size()) {
                break;
            }
            const std::size_t end = ExpressionEnd(tokens, i);
            ReadValue(tokens, i, end, w.assigned[n]);
            if (end >= tokens.size() || !tokens[end].Is(",")) {
                break;
            }
            i = end + 1;
        }
    }
    // Names the values of an INSERT without a list of columns: the table's columns in order.
    static void NameColumns(sqlite3* db, const std::string& schema, Write& w) {
        sqlite3_stmt* columns = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid", -1, &columns,
                               nullptr) != SQLITE_OK) {
            return;
        }
        sqlite3_bind_text(columns, 1, w.table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(columns, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        for (Write::Assigned& a : w.assigned) {
            if (sqlite3_step(columns) != SQLITE_ROW) {
                break;
            }
            if (a.column.empty()) {
                a.column = reinterpret_cast<const char*>(sqlite3_column_text(columns, 0));
            }
        }
        sqlite3_finalize(columns);
    }
    static void ReadUpdateSet(const std::vector<Token>& tokens, std::size_t i, Write& w) {
        while (i < tokens.size() && !tokens[i].Is("SET")) {
            ++i;
        }
        for (++i; i + 1 < tokens.size() && tokens[i].IsName() && tokens[i + 1].Is("=");) {
            Write::Assigned a;
            a.column = tokens[i].text;
            const std::size_t end = ExpressionEnd(tokens, i + 2);
            ReadValue(tokens, i + 2, end, a);
            w.assigned.push_back(std::move(a));
            if (end >= tokens.size() || !tokens[end].Is(",")) {
                break;
            }
            i = end + 1;
        }
    }

    static bool SameName(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }
    // The database the written table is in: its schema name.
    static std::string SchemaOf(sqlite3* db, const Write& w) {
        std::string schema = w.event == "COMMIT" ? "main" : w.schema;
        if (schema.empty()) {
            // Unqualified: the first database holding the table, in SQLite's order.
            for (const int index : {1, 0}) {
                const char* name = sqlite3_db_name(db, index);
                if (name != nullptr && HasTable(db, name, w.table)) {
                    schema = name;
                    break;
                }
            }
            for (int index = 2; schema.empty() && sqlite3_db_name(db, index) != nullptr; ++index) {
                if (HasTable(db, sqlite3_db_name(db, index), w.table)) {
                    schema = sqlite3_db_name(db, index);
                }
            }
        }
        return schema;
    }
    static bool HasTable(sqlite3* db, const char* schema, const std::string& table) {
        return sqlite3_table_column_metadata(db, schema, table.c_str(), nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr) == SQLITE_OK;
    }
    static bool Matches(const Fault& f, const Write& w, const std::string& path, const sql::Params& params) {
        if (!SameName(f.event, w.event) || !SameName(f.table, w.table) || path.size() <= f.fileName.size() ||
            !path.ends_with("/" + f.fileName)) {
            return false;
        }
        const auto find = [&w](const std::string& column) {
            return std::find_if(w.assigned.begin(), w.assigned.end(),
                                [&](const Write::Assigned& a) { return SameName(a.column, column); });
        };
        for (const std::string& column : f.setting) {
            if (find(column) == w.assigned.end()) {
                return false;
            }
        }
        for (const auto& [column, holds] : f.newValues) {
            const auto a = find(column);
            if (a == w.assigned.end() || !a->known) {
                return false;
            }
            const std::optional<std::string> given = a->param == 0 ? a->literal
                                                     : a->param <= static_cast<int>(params.size())
                                                         ? params[static_cast<std::size_t>(a->param - 1)]
                                                         : std::nullopt;
            if (!holds(given)) {
                return false;
            }
        }
        return true;
    }
    // The step fault: consulted before each step of every statement of the process.
    static const char* Check(sqlite3* db, sqlite3_stmt* stmt, const sql::Params& params) {
        const std::string_view text = sqlite3_sql(stmt);
        const std::size_t start = std::min(text.size(), text.find_first_not_of(" \t\r\n"));
        const std::string head = Upper(text.substr(start, 6));
        if (sqlite3_stmt_busy(stmt) != 0 ||
            (sqlite3_stmt_readonly(stmt) != 0 && !head.starts_with("COMMIT") && !head.starts_with("END"))) {
            return nullptr;
        }
        std::optional<Write> w = ReadWrite(text);
        if (!w) {
            return nullptr;
        }
        const std::string schema = SchemaOf(db, *w);
        const char* const file = schema.empty() ? nullptr : sqlite3_db_filename(db, schema.c_str());
        const std::string path = file != nullptr ? file : "";
        if (!schema.empty() && w->event == "INSERT") {
            NameColumns(db, schema, *w);
        }
        bool hit = false;
        bool rollback = false;
        {
            const std::lock_guard lock(Mutex());
            for (const Fault& f : Faults()) {
                if (Matches(f, *w, path, params)) {
                    hit = true;
                    rollback = rollback || f.rollback;
                }
            }
        }
        if (rollback && sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return hit ? "injected fault" : nullptr;
    }
};
