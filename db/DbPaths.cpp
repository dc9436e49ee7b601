/*
 * Builds database paths under AppFolder and checks terminal IDs; TermDbPath gives a path only for
 * an ID that IsValidTermId accepts, a looser test than IsRegistrableTermId's eight digits.
 */
#include "db/DbPaths.h"

#include <algorithm>

#include "core/AppState.h"

namespace {
constexpr std::size_t kTermIdLength = 8;
}

std::string DbPaths::SystemDbPath() {
    return AppFolder + "MDB/KR7720RMT.MDB";
}

std::optional<std::string> DbPaths::TermDbPath(std::string_view termId) {
    if (!IsValidTermId(termId)) {
        return std::nullopt;
    }
    return AppFolder + "MDB/T" + std::string(termId) + ".mdb";
}

bool DbPaths::IsValidTermId(std::string_view termId) {
    if (termId.size() != kTermIdLength) {
        return false;
    }
    for (const char c : termId) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes, non-ASCII bytes, separators and dots are refused, so the name stays
        // inside MDB: "1234567A" passes, "12/34567" fails.
        if (u < 0x20 || u > 0x7E || c == '/' || c == '\\' || c == '.') {
            return false;
        }
    }
    return true;
}

bool DbPaths::IsRegistrableTermId(std::string_view termId) {
    return termId.size() == kTermIdLength &&
           std::all_of(termId.begin(), termId.end(), [](char c) { return c >= '0' && c <= '9'; });
}
