// The common writer and the common reader of the backup files: one of each, driven by a file's description.
// Neither shows anything itself: messages go through the context's callback, so the engine runs without a
// screen (the dialog supplies message boxes).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backup/CsvFileDesc.h"
#include "backup/RestoreErrorLog.h"
#include "platform/os/WriterFile.h"
#include "platform/sql/Sql.h"

namespace backup {

// Code of the error line of a file cut short (ファイルが途中で切れています), naming the file and its line.
inline constexpr int kErrCutShort = -24;

struct CsvContext {
    std::string folder;    // the folder of the set, as typed or chosen
    std::string runStamp;  // UPDATE of every row a terminal's restore writes
    RestoreErrorLog* errors = nullptr;
    // An error message box (caption, error icon).
    std::function<void(const std::string& text, const std::string& caption)> showError;
    // Lets one pending window message through (readers, once per line).
    std::function<void()> pump;
};

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The set file at `path` opened for reading through the door of shared folders (os::OpenStreamInPlace: no
// link of another user followed, nothing but a regular file, never waited on); empty with errno set when it
// cannot be opened.
FilePtr OpenSetFile(const std::string& path);

// Writes `bytes` and closes the file; true only when every byte went in and the close reported no error (a
// full disk may show only then).
bool WriteAndClose(FilePtr file, std::string_view bytes);

// "<folder>/<TERM_ID>_<file name>"
std::string SetFilePath(const std::string& folder, std::string_view termId, const std::string& fileName);

// The header line in CP932, line end included.
std::string CsvHeader(const CsvFileDesc& desc);

// Writes the terminal's rows of the table into the temporary file `file` (CP932, CR LF) and closes it,
// reading through `conn`. 0 done; -1 the file cannot be written, the table cannot be read (message
// "'<table>'の情報取得中にエラーが発生しました。"), or a value cannot be carried by the file (message naming
// the terminal, table and column). After -1 the file holds whatever was written: the caller drops it.
int WriteCsvFile(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId, os::TempFile& file,
                 const CsvContext& ctx);

// Reads a file just written for the terminal through the restore's own checks, storing nothing: the error
// lines (as RestoreError.txt words them) that a restore of it would write. `conn` is the terminal's database.
std::vector<std::string> CheckCsvFile(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId,
                                      const std::string& path);

// Reads the terminal's file of the set into the table through `conn`, inside the caller's transaction.
// 0 done; -1 file missing; -2 a field failed its check, or the file is cut short (IsCutShort) and the lines
// it cut are not stored, or a line or the file is beyond the bounds of a set file (LineReader) and nothing
// from that line on is read; -3 a row was not written (reading stopped); -4 clearing the terminal's rows (or
// the mode query of the customer cards) failed.
int RestoreCsvFile(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId,
                   const CsvContext& ctx);

// True when the file at `path` is cut short, as a copy pulled off a medium too early leaves it, and its
// restore is refused: its header lacks its line end, a data line holds fewer fields than the file's own
// header names or the file ends in the last of them or inside a quoted text field, or it is a Kihon.csv
// without its data line; and a file holding a line or bytes beyond the bounds of a set file (LineReader),
// which is read no further. False for a whole file and for one that cannot be opened.
bool IsCutShort(const CsvFileDesc& desc, const std::string& path);

// The same read of a file's bytes held in memory (a file the set lacks and its folder cannot take), with the
// results of RestoreCsvFile.
int RestoreCsvBytes(const CsvFileDesc& desc, sql::Connection& conn, std::string_view termId,
                    const std::string& bytes, const CsvContext& ctx);

}  // namespace backup
