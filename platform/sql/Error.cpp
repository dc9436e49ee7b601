#include <string>
#include <utility>

#include "platform/sql/Sql.h"

namespace sql {

namespace {

std::string Describe(const std::vector<ErrorItem>& items) {
    if (items.empty()) {
        return "database error";
    }
    const ErrorItem& first = items.front();
    return first.source + ": " + first.description + " (" + std::to_string(first.number) + ")";
}

}  // namespace

Error::Error(std::vector<ErrorItem> items) : std::runtime_error(Describe(items)), items_(std::move(items)) {}

void AppendQuoted(std::string& text, std::string_view name) {
    text += '"';
    for (std::size_t quote = name.find('"'); quote != std::string_view::npos; quote = name.find('"')) {
        text.append(name.substr(0, quote + 1));
        text += '"';
        name.remove_prefix(quote + 1);
    }
    text.append(name);
    text += '"';
}

std::string QuoteIdent(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    AppendQuoted(quoted, name);
    return quoted;
}

}  // namespace sql
