#include "core/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"

namespace {

// The largest settings file that is read. The program's own settings file holds a few dozen keys of at most
// 255 bytes each (kilobytes); a file of a megabyte is none it uses, and another member may have made it any
// size: reading it whole would take as much memory. It is refused as a file that cannot be read.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "[name]" -> name, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    const std::string_view t = text::Trim(line);
    if (t.size() < 2 || t.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return text::Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    const std::string_view t = text::TrimLeft(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file this user may not write is not replaced (os::MayReplace), and a file that is gone is not made again.
bool MayReplace(const std::string& path) {
    return IsRegularFile(path) && os::MayReplace(path);
}

}  // namespace

bool ProfileFile::Load(const std::string& path) {
    lines_.clear();
    const std::optional<std::string> data = os::ReadWhole(path, kMaxFileBytes);
    if (!data) {
        return false;
    }
    Parse(*data);
    return true;
}

void ProfileFile::Parse(std::string_view data) {
    lines_.clear();
    eol_ = data.find("\r\n") != std::string_view::npos || data.find('\n') == std::string_view::npos ? "\r\n"
                                                                                                    : "\n";
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string_view::npos) {
            end = data.size();
        }
        // Lines end at LF. A CR ends no line: within a line it is part of it, and at its end (before the LF
        // of a CRLF, or more of them) it is a blank that reading drops anyway. Those are left out here, so
        // that no line is written back ending in a CR, which the LF after it would turn into a CRLF.
        std::string line(data.substr(start, end - start));
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::optional<std::size_t> ProfileFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i]);
        if (name && SameName(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<ProfileFile::KeyLine> ProfileFile::FindKey(std::string_view section,
                                                         std::string_view key) const {
    const auto first = FindSection(section);
    if (!first) {
        return std::nullopt;
    }
    for (std::size_t i = *first + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
        if (IsComment(lines_[i])) {
            continue;
        }
        const std::string_view line = lines_[i];
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !SameName(text::Trim(line.substr(0, eq)), key)) {
            continue;
        }
        return KeyLine{i, std::string(Unquote(text::Trim(line.substr(eq + 1))))};
    }
    return std::nullopt;
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
    const auto found = FindKey(section, key);
    if (!found) {
        return std::nullopt;
    }
    return text::FromCp932(text::Cp932TruncateBytes(found->value, kMaxValueBytes));
}

std::string ProfileFile::Get(std::string_view section, std::string_view key,
                             std::string_view fallback) const {
    return Find(section, key).value_or(std::string(fallback));
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    // A value that reading would change (outer blanks dropped, one pair of quotes taken off) is written in
    // quotes, so that it reads back as it was set.
    std::string bytes = text::ToCp932(value);
    if (text::Trim(bytes) != bytes || Unquote(bytes) != bytes) {
        bytes = '"' + bytes + '"';
    }
    const std::string line = std::string(key) + "=" + bytes;
    if (const auto found = FindKey(section, key)) {
        lines_[found->index] = line;
        return;
    }
    const auto first = FindSection(section);
    if (!first) {
        if (!lines_.empty() && !text::Trim(lines_.back()).empty()) {
            lines_.emplace_back();
        }
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(line);
        return;
    }
    // After the last non-blank line of the section, so that a blank line before the next section stays.
    std::size_t insertAt = *first + 1;
    for (std::size_t i = *first + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
        if (!text::Trim(lines_[i]).empty()) {
            insertAt = i + 1;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

std::string ProfileFile::Bytes() const {
    std::string data;
    for (const std::string& line : lines_) {
        data += line;
        data += eol_;
    }
    return data;
}

ProfileFile::Change ProfileFile::Update(const std::string& path,
                                        const std::function<void(ProfileFile&)>& change) {
    if (!IsRegularFile(path)) {
        return Change::Missing;
    }
    std::optional<Change> outcome;  // set by each reading of the file
    const auto rewrite = [&](const std::string& data) -> std::optional<std::string> {
        ProfileFile file;
        file.Parse(data);
        const std::string before = file.Bytes();
        change(file);
        const std::string after = file.Bytes();
        // A file that already holds every line is not written: nothing is lost, even where it cannot be.
        if (after == before) {
            outcome = Change::Unchanged;
            return std::nullopt;
        }
        outcome = Change::Failed;
        if (!MayReplace(path)) {
            return std::nullopt;
        }
        return after;
    };
    // Looked at first without the lock: a change that leaves every line as it is takes no lock and so never
    // waits for another program's save, and a file this user may not write is never locked. Whether the
    // change would alter anything tells an unchanged file from a failed save.
    const std::optional<std::string> now = os::ReadWhole(path, kMaxFileBytes);
    if (!now) {
        return IsRegularFile(path) ? Change::Failed : Change::Missing;
    }
    if (!rewrite(*now)) {
        return outcome.value_or(Change::Failed);
    }
    // Changed again under the lock, from what the file holds then.
    outcome.reset();
    if (os::RewriteWhole(path, rewrite, kMaxFileBytes)) {
        return Change::Written;
    }
    if (outcome) {
        return *outcome;
    }
    return IsRegularFile(path) ? Change::Failed : Change::Missing;
}

void ProfileFile::RemoveStaleSaves(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    os::RemoveStaleWriterFiles(folder, path.substr(slash + 1) + ".");
}
