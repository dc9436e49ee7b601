/*
 * Points the global AppFolder at a fresh temporary directory and empties TermConn on construction
 * and destruction; TermDbPath builds MDB/T<id>.mdb inside that directory.
 */
#include "ProgramFolder.h"

#include <filesystem>

#include "core/AppState.h"
#include "db/DbConnection.h"

ProgramFolder::ProgramFolder(bool withMdbFolder) {
    if (withMdbFolder) {
        std::filesystem::create_directory(dir_.Path() / "MDB");
    }
    AppFolder = (dir_.Path() / "").string();
    TermConn.Reset();
}

ProgramFolder::~ProgramFolder() {
    TermConn.Reset();
    AppFolder.clear();
}

std::string ProgramFolder::TermDbPath(const std::string& termId) const {
    return (dir_.Path() / "MDB" / ("T" + termId + ".mdb")).string();
}
