// The text of a backup file line: fields split from the front of a CP932 line, the "~&" escape of quoted
// text fields, and line reading within the bounds of a set file. Every search steps over double-byte
// characters, so the trail byte of one is never taken for a ",", a quote or the "~" of "~&". A lead byte
// whose next byte cannot follow it is a byte of its own: it never hides a ",", a quote or the line's end, and
// the field holding it reads with it, for the restore to refuse.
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

// The longest line a file of a set may hold. The widest file the program writes (Termconstruct.csv, 244
// fields) stays far below it even were every field a quoted text of 40 double-byte characters; a line beyond
// it comes from no backup, and reading it on would take memory without end (a sparse file of gigabytes costs
// whoever made it no disk).
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 10;
// The most bytes a file of a set may hold: far beyond the largest (1000 customer cards of a few hundred bytes
// each).
inline constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

// Reads a set file line by line, within the bounds above: a line longer than `maxLine`, or a file beyond
// `maxFile` bytes (by its size at the start, or by what the reads give), ends the reading, and TooLarge()
// then tells it; nothing of that line is given.
class LineReader {
  public:
    explicit LineReader(std::FILE* file, std::size_t maxLine = kMaxLineBytes,
                        std::size_t maxFile = kMaxFileBytes);

    // One line without its line end (CR LF or LF). False at the end of the file with nothing read, and once
    // a bound was passed. `ended`, when given, tells whether the line had its line end: a file cut short ends
    // without one (and a line or file too large counts as not ended).
    bool Next(std::string& line, bool* ended = nullptr);

    bool TooLarge() const { return tooLarge_; }

  private:
    std::FILE* file_;
    std::size_t maxLine_;
    std::size_t left_;  // bytes of the file still to be read within its bound
    bool tooLarge_ = false;
};

}  // namespace backup
