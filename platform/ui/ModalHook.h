// Test seam: code that runs inside the next DoModal, once the dialog is up and its loop runs — so a test
// drives the dialog (and the dialogs it opens in turn) as an operator would. Each DoModal takes the oldest
// handler; with none queued the dialog runs as it does in use.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ui {
class Dialog;
}

namespace ui::test {

class ModalHook {
  public:
    using Handler = std::function<void(Dialog&)>;
    static void Push(Handler handler);
    static Handler Take();
    static std::size_t Pending();
    static void Clear();

    // Strict mode: a DoModal with no handler queued does not run at all; it returns -1 at once and reports
    // the dialog's name to the reporter (by default to standard error).
    using Reporter = std::function<void(const std::string& dialogName)>;
    static void SetStrict(bool strict, Reporter reporter = {});
    static bool Strict();
    static void ReportUnhooked(const std::string& dialogName);
};

}  // namespace ui::test
