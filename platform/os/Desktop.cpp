#include "platform/os/Desktop.h"

#include "platform/os/Process.h"

namespace os {

namespace {

// Without a desktop session xdg-open may run the viewer itself and only return when it closes; after this
// long the hand-over is taken as done rather than holding up the caller.
constexpr int kHandOverMs = 5000;

bool Fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

std::string XdgOpenFailure(int code) {
    switch (code) {
        case 1:
            return "xdg-open: syntax error";
        case 2:
            return "xdg-open: the file does not exist";
        case 3:
            return "xdg-open: a required tool could not be found";
        case 4:
            return "xdg-open: the action failed";
        default:
            return "xdg-open failed with " + std::to_string(code);
    }
}

}  // namespace

bool OpenDocument(const std::string& document, std::string* error) {
    // xdg-open would take a leading '-' as an option of its own.
    if (document.empty() || document[0] == '-') {
        return Fail(error, "not a document: " + document);
    }
    Process p;
    if (!p.Start("xdg-open", {document})) {
        return Fail(error, p.Error());
    }
    if (!p.Wait(kHandOverMs)) {
        return true;
    }
    if (p.ExitCode() != 0) {
        return Fail(error, p.ExitCode() < 0 ? "xdg-open ended by signal " + std::to_string(p.Signal())
                                            : XdgOpenFailure(p.ExitCode()));
    }
    return true;
}

}  // namespace os
