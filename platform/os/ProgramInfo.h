// What the running program knows of itself: its file, its folder (from which its own installed files are
// found) and the version it was built as.
#pragma once

#include <string>

namespace os {

// Absolute path of the running program file (empty if the system will not say).
std::string ProgramPath();

// The folder of the running program file, with a trailing '/': where the program's own files are found.
std::string ProgramFolder();

// The version of the build, "major.minor.patch" as the project declares it (CMake PROJECT_VERSION).
std::string VersionText();

}  // namespace os
