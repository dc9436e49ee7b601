// Test seam: code that runs inside the next DoModal, once the dialog is up and its loop runs — so a test
// drives the dialog (and the dialogs it opens in turn) as an operator would. Each DoModal takes the oldest
// handler; with none queued the dialog runs as it does in use.
#pragma once

#include <cstddef>
#include <functional>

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
};

}  // namespace ui::test
