// CSV files the operator saves from a list: one line per row, CP932, CR LF line ends, no header line. A field
// holding a comma, a double quote or a line break is quoted with its quotes doubled (RFC 4180), so that a
// name with a comma stays one field; every other field is written as it is. The file is written under a
// temporary name beside its place and renamed over it, so a failed save never leaves half a file over the old
// one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using CsvLine = std::vector<std::string>;  // UTF-8 fields

// One field as it stands in the file (UTF-8).
std::string CsvField(std::string_view utf8);

// The bytes of the whole file: each line's fields joined by ",", CP932, each line ended by CR LF.
std::string CsvFileBytes(const std::vector<CsvLine>& lines);

// Writes the file; false, with the old file (if any) left as it was, when any step fails.
bool WriteCsvFile(const std::string& path, const std::vector<CsvLine>& lines);

// The folder `name` inside the data folder, created when missing; the data folder itself when it
// cannot be created. With the trailing "/".
std::string ProgramSubfolder(std::string_view name);
