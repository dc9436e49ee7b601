/*
 * Splits and scans CP932 backup lines by stepping one character at a time with CharWidth, so a
 * search for ",", a double quote or "~&" only matches where a character starts. LineCursor eats a
 * line from its front: rest_ holds what is left, and consumedLast_ records whether the final field
 * took the line's end, which AtEnd needs. LineReader gives it lines, counting down the file's byte
 * budget in left_ and latching tooLarge_ once a bound is passed, after which Next only returns
 * false.
 */
#include "backup/CsvText.h"

#include <sys/stat.h>

#include <cstdint>

#include "platform/text/Text.h"

namespace backup {

std::size_t CharWidth(std::string_view cp932, std::size_t i) {
    return text::Cp932CharWidth(cp932, i, text::Cp932Trail::Checked);
}

namespace {

// A match is tried only at a character start; any other character is copied whole, so a trail byte
// equal to "," or "~" is never replaced.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.substr(i, from.size()) == from) {
            out += to;
            i += from.size();
            continue;
        }
        const std::size_t w = CharWidth(s, i);
        out.append(s.substr(i, w));
        i += w;
    }
    return out;
}

}  // namespace

std::string EscapeCommas(std::string_view cp932) {
    return ReplaceAll(cp932, ",", "~&");
}

std::string UnescapeCommas(std::string_view cp932) {
    return ReplaceAll(cp932, "~&", ",");
}

bool HoldsChar(std::string_view cp932, char c) {
    for (std::size_t i = 0; i < cp932.size(); i += CharWidth(cp932, i)) {
        if (cp932[i] == c) {
            return true;
        }
    }
    return false;
}

bool HoldsEscape(std::string_view cp932) {
    for (std::size_t i = 0; i < cp932.size(); i += CharWidth(cp932, i)) {
        if (cp932.substr(i, 2) == "~&") {
            return true;
        }
    }
    return false;
}

// Only commas at character starts count, so an empty line gives 1.
std::size_t FieldCount(std::string_view cp932) {
    std::size_t fields = 1;
    for (std::size_t i = 0; i < cp932.size(); i += CharWidth(cp932, i)) {
        fields += cp932[i] == ',' ? 1 : 0;
    }
    return fields;
}

std::size_t LineCursor::NextComma(std::size_t from) const {
    for (std::size_t i = from; i < rest_.size(); i += CharWidth(rest_, i)) {
        if (rest_[i] == ',') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view LineCursor::TakePlain() {
    const std::size_t comma = NextComma(0);
    if (comma == std::string_view::npos) {
        // Here rest_ is kept and consumedLast_ stays false, so AtEnd stays false for a line that
        // ran out of commas.
        if (unended_ == Unended::Empty) {
            return {};
        }
        const std::string_view field = rest_;
        rest_ = {};
        consumedLast_ = true;
        return field;
    }
    const std::string_view field = rest_.substr(0, comma);
    rest_.remove_prefix(comma + 1);
    return field;
}

std::string LineCursor::TakeQuoted() {
    if (rest_.empty() || rest_[0] != '"') {
        return UnescapeCommas(TakePlain());
    }
    // The search starts after the opening quote: for rest_ `"a~&b",7` the comma is at 6 and the
    // last quote at 5, so the value is "a,b" and rest_ becomes "7".
    const std::size_t comma = NextComma(1);
    if (comma == std::string_view::npos && unended_ == Unended::Empty) {
        return {};
    }
    const std::size_t end = comma == std::string_view::npos ? rest_.size() : comma;
    std::size_t lastQuote = 0;
    // Taking the last quote before the comma keeps any inner quotes in the value.
    for (std::size_t i = 1; i < end; i += CharWidth(rest_, i)) {
        if (rest_[i] == '"') {
            lastQuote = i;
        }
    }
    // Without a closing quote the field is empty; it leaves the line with its comma all the same.
    std::string out = lastQuote == 0 ? std::string() : UnescapeCommas(rest_.substr(1, lastQuote - 1));
    if (comma == std::string_view::npos) {
        rest_ = {};
        consumedLast_ = true;
    } else {
        rest_.remove_prefix(comma + 1);
    }
    return out;
}

std::string_view LineCursor::TakeRest() {
    const std::string_view rest = rest_;
    rest_ = {};
    consumedLast_ = true;
    return rest;
}

LineReader::LineReader(std::FILE* file, std::size_t maxLine, std::size_t maxFile)
    : file_(file), maxLine_(maxLine), left_(maxFile) {
    // A file that is already beyond its bound is not read at all (a stream in memory has no descriptor).
    struct stat st {};
    // Only a regular file's size is checked up front; anything else is bounded by left_ as it is
    // read.
    const int fd = ::fileno(file);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) > maxFile) {
        tooLarge_ = true;
    }
}

bool LineReader::Next(std::string& line, bool* ended) {
    line.clear();
    if (ended != nullptr) {
        *ended = false;
    }
    const auto tooLarge = [&] {
        tooLarge_ = true;
        line.clear();
        return false;
    };
    if (tooLarge_) {
        return false;
    }
    for (int c = getc_unlocked(file_); c != EOF; c = getc_unlocked(file_)) {
        // A file of exactly maxFile bytes reads whole; the byte after that ends reading even
        // mid-line, and that line is dropped.
        if (left_ == 0) {
            return tooLarge();
        }
        --left_;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Length is measured after the CR is dropped, so a line of maxLine bytes followed by
            // CR LF passes.
            if (line.size() > maxLine_) {
                return tooLarge();
            }
            if (ended != nullptr) {
                *ended = true;
            }
            return true;
        }
        // One byte more than a line may hold stands for a CR before the line end; a second one cannot.
        if (line.size() > maxLine_) {
            return tooLarge();
        }
        line.push_back(static_cast<char>(c));
    }
    // At end of file a non-empty unended line is still given, with ended false; an empty tail
    // means the file is done.
    return line.size() > maxLine_ ? tooLarge() : !line.empty();
}

}  // namespace backup
