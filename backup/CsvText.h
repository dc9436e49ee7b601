// The text of a backup file line: fields split from the front of a CP932 line, the "~&" escape of quoted
// text fields, and whole-line reading. Every search steps over double-byte characters, so the trail byte of
// one is never taken for a ",", a quote or the "~" of "~&". A lead byte whose next byte cannot follow it is a
// byte of its own: it never hides a ",", a quote or the line's end, and the field holding it reads with it,
// for the restore to refuse.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace backup {

// Width of the CP932 character at `i` as every reader and writer of a backup file steps: a lead byte pairs
// only with a trail byte (text::Cp932Trail::Checked).
std::size_t CharWidth(std::string_view cp932, std::size_t i);

// Every "," of a CP932 text replaced by "~&", and back.
std::string EscapeCommas(std::string_view cp932);
std::string UnescapeCommas(std::string_view cp932);

// True when the CP932 text holds `c` as a character of its own (not as the second byte of a double-byte one).
bool HoldsChar(std::string_view cp932, char c);

// True when the CP932 text holds "~&" (the "~" a character of its own), which a quoted text field cannot
// carry: it comes back as ",".
bool HoldsEscape(std::string_view cp932);

// The number of fields a line (without its line end) splits into: one more than its commas. A quoted text
// field holds no comma of its own, so it is one field as the reader takes it.
std::size_t FieldCount(std::string_view cp932);

// Takes fields from the front of one line (without its line end).
class LineCursor {
  public:
    // What a field with no "," left after it reads as.
    enum class Unended {
        RunsToEnd,  // the rest of the line
        Empty,      // nothing, and the rest of the line stays for the next field
    };

    explicit LineCursor(std::string_view line, Unended unended = Unended::RunsToEnd)
        : rest_(line), unended_(unended) {}

    // A plain field: the text up to the next "," (that comma is consumed); with no "," left, as `unended`.
    std::string_view TakePlain();

    // A quoted text field: when the field begins with a double quote, the text up to the last double quote
    // before the next "," with both quotes removed, empty when there is no such quote; otherwise read as a
    // plain field. Every "~&" of the value becomes ",".
    std::string TakeQuoted();

    // What is left of the line.
    std::string_view TakeRest();

    bool AtEnd() const { return rest_.empty() && consumedLast_; }

  private:
    // Position of the next "," at or after `from`, or npos.
    std::size_t NextComma(std::size_t from) const;

    std::string_view rest_;
    Unended unended_;
    bool consumedLast_ = false;
};

// Reads one whole line, however long, without its line end (CR LF or LF). False at the end of the file with
// nothing read. `ended`, when given, tells whether the line had its line end: a file cut short ends without
// one.
bool ReadWholeLine(std::FILE* file, std::string& line, bool* ended = nullptr);

}  // namespace backup
