// A database file of any bytes, locked as the program's schema check locks it: the reader of its schema
// table's pages ends and never reads past a buffer, and where both it and SQLite's own SELECT of the table
// read the entries, they are the same entries in the same order.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/sql/SchemaTable.h"
#include "tests/fuzz/support/Check.h"
#include "tests/fuzz/support/TempFolder.h"
#include "tests/support/SchemaTableSelect.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::ScratchProgramFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzzsupport::ScratchProgramFolder() + "schema.db";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const testschema::LockedDatabase locked(path);
    if (locked.Handle() == nullptr) {
        return 0;  // SQLite takes no lock on it: no schema of it is ever read
    }
    const sql::SchemaTableRead read = sql::ReadSchemaTable(locked.Handle(), "main", 2000);
    if (!read.beyond.empty()) {
        return 0;
    }
    const std::optional<std::vector<sql::SchemaTableRow>> selected = testschema::SelectSchemaTable(path);
    if (selected) {
        FUZZ_CHECK(read.rows == *selected);
    }
    return 0;
}
