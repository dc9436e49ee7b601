// File paths of the databases, built from the data folder and a checked terminal ID.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class DbPaths {
  public:
    // <data folder>MDB/KR7720RMT.MDB
    static std::string SystemDbPath();

    // <data folder>MDB/T<TERM_ID>.mdb, or nothing when the ID could not name a file safely.
    static std::optional<std::string> TermDbPath(std::string_view termId);

    // A TERM_ID that names a file: exactly 8 printable ASCII characters, none of them '/', '\' or '.'. Every
    // terminal already listed opens under it, whatever an earlier version let into the list.
    static bool IsValidTermId(std::string_view termId);

    // A TERM_ID a terminal may be registered under: exactly 8 ASCII digits, the ID prefix and ID number that
    // terminal selection registers. An ID that comes from outside (a registration read, a backup set's name)
    // is held to it before anything of the terminal is stored, so that the list's reader, which trims what it
    // reads, gives every stored ID back as it was stored.
    static bool IsRegistrableTermId(std::string_view termId);
};
