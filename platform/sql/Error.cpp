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

std::string QuoteIdent(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

}  // namespace sql
