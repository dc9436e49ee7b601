// File paths of the databases, built from the program folder and a checked terminal ID.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class DbPaths {
  public:
    // <program folder>MDB/KR7720RMT.MDB
    static std::string SystemDbPath();

    // <program folder>MDB/T<TERM_ID>.mdb, or nothing when the ID could not name a file safely.
    static std::optional<std::string> TermDbPath(std::string_view termId);

    // A TERM_ID that names a file: exactly 8 printable ASCII characters, none of them '/', '\' or '.'.
    static bool IsValidTermId(std::string_view termId);
};
