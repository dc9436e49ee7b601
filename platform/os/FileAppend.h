// Writing to files so that a full disk leaves them as they were: a log takes a line whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Appends `bytes` to the file at `path` (created when missing, mode 0644) whole or not at all: when the file
// system takes only a part (a full disk, the file size limit), the file is cut back to its length before, so
// that no line is ever left cut short to run into the next. True when every byte was written and the file
// closed without an error. Appends from the threads of one process follow one another.
bool AppendWhole(const std::string& path, std::string_view bytes);

// Writes all of `data` to `fd`, going on after short writes and interrupted calls; false at the first error
// or when the file takes nothing more.
bool WriteAll(int fd, std::string_view data);

}  // namespace os
