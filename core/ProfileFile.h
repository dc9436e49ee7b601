// A settings file of bracketed sections and key=value lines, kept in CP932 on disk. Reading follows the usual
// profile-file rules (section and key names without letter case, blanks around names and values dropped, one
// pair of surrounding quotes dropped, at most 255 bytes of value); writing keeps every other line, comment
// and the order of the file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileFile {
  public:
    static constexpr std::size_t kMaxValueBytes = 255;

    // How a change of the file went.
    enum class Change { Missing, Unchanged, Written, Failed };

    // False when the file does not exist, is not a regular file, cannot be read or is far larger than any
    // settings file (a megabyte; it is then not read at all): the object is then empty.
    bool Load(const std::string& path);
    // Takes the lines of a file's whole content.
    void Parse(std::string_view data);

    // The value (UTF-8) of a key, or nothing when the section or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string Get(std::string_view section, std::string_view key, std::string_view fallback) const;

    // Replaces the value of an existing key, or adds the key (and its section) when missing.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes as Update writes them.
    std::string Bytes() const;

    // Changes the file at `path` as `change` changes its lines, holding the file's lock from reading it to
    // putting the new one in place, so that what another program wrote before is read first and kept. The new
    // file goes through a temporary file of this process's own renamed over the old one, so that a failed
    // write never leaves half a file. `change` is first made on the file as it is, without the lock, and
    // again under the lock only when it alters a line there. Missing when there is no file (none is made);
    // Unchanged when `change` leaves every line as it was: nothing is written and no lock taken; Failed when
    // the file cannot be read (as for Load) or written (a file that is not writable, or has no write
    // permission at all, is left as it is), or another program keeps the lock. While the save waits for the
    // lock, the windows keep painting.
    static Change Update(const std::string& path, const std::function<void(ProfileFile&)>& change);

    // Removes the temporary files that saves of `path` left when their program was killed before the rename:
    // those of this machine's programs that run no more. A running program's file and another machine's stay.
    static void RemoveStaleSaves(const std::string& path);

  private:
    struct KeyLine {
        std::size_t index;
        std::string value;  // CP932, as the line holds it
    };
    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::optional<KeyLine> FindKey(std::string_view section, std::string_view key) const;

    std::vector<std::string> lines_;  // CP932, without line ends
    std::string eol_ = "\r\n";
};
