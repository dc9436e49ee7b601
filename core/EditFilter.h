// Small tests the input fields of EditControls.h share.
#pragma once

#include <string_view>

namespace edit_filter {

// Enter and ESC reach a field as characters too; they are the dialog's (default button, cancel), never text.
inline bool IsDialogKey(unsigned ch) {
    return ch == 13 || ch == 27;
}

// Every byte of `text` occurs in `set` (an empty text passes).
inline bool AllOf(std::string_view text, std::string_view set) {
    return text.find_first_not_of(set) == std::string_view::npos;
}

inline bool IsDigitChar(unsigned ch) {
    return ch >= '0' && ch <= '9';
}

}  // namespace edit_filter
