// What the tests of the terminal-operation screens share: the error dialog a failed session shows, caught
// with its texts, and the operation log the screens write.
#pragma once

#include "core/CErrorDlg.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "platform/text/Text.h"
#include "platform/ui/ModalHook.h"

#include <fstream>
#include <iterator>
#include <string>

struct ErrorShown {
    std::string message;
    std::string detail;
};

// The next modal dialog must be the error dialog: its texts go to `shown`, and it is closed with OK.
inline void CatchErrorDialog(ErrorShown& shown) {
    ui::test::ModalHook::Push([&shown](ui::Dialog& d) {
        auto& error = dynamic_cast<CErrorDlg&>(d);
        shown.message = error.m_strMessage;
        shown.detail = error.m_strDetail;
        error.EndDialog(ui::IDOK);
    });
}

// The whole operation log, as written.
inline std::string OperationLogText() {
    std::ifstream in(OperationLogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One field of a log line, blanks trimmed.
inline std::string LogField(const std::string& line, OpeLogLine::Slot slot) {
    return std::string(text::Trim(OpeLogLine::Field(line, slot)));
}
