// Where USB readers appear: a folder holding one Unix stream socket per reader.
#pragma once

#include <string>
#include <vector>

namespace usb {

// "$QUILMAR_USB_DIR" when set and not empty, else "/run/quilmar/usb"; no trailing '/'.
std::string DeviceFolder();

// Whether `path` is a Unix socket (not followed when it is a symbolic link) whose name does not begin with
// '.': a hidden name is a socket still being set up.
bool IsReaderNode(const std::string& path);
bool IsHiddenName(const std::string& path);

// The full paths of the readers in `folder`, ordered by name; empty when the folder cannot be read.
std::vector<std::string> ListReaders(const std::string& folder);

}  // namespace usb
