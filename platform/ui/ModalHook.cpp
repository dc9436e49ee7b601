/*
 * Holds the queued dialog handlers and the strict-mode setting in function-local statics shared by
 * every ModalHook call; handlers are taken oldest first.
 */
#include "platform/ui/ModalHook.h"

#include <cstdio>
#include <deque>

namespace ui::test {

namespace {
std::deque<ModalHook::Handler>& Queue() {
    static std::deque<ModalHook::Handler> queue;
    return queue;
}

struct StrictMode {
    bool on = false;
    ModalHook::Reporter reporter;
};
StrictMode& Strictness() {
    static StrictMode mode;
    return mode;
}
}  // namespace

void ModalHook::SetStrict(bool strict, Reporter reporter) {
    // Each call replaces both the flag and the reporter, so turning strict mode off also drops the
    // reporter.
    Strictness() = StrictMode{strict, std::move(reporter)};
}

bool ModalHook::Strict() {
    return Strictness().on;
}

void ModalHook::ReportUnhooked(const std::string& dialogName) {
    const std::string message = "DoModal of " + dialogName + " with no test handler queued (ModalHook::Push)";
    if (Strictness().reporter) {
        Strictness().reporter(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
}

void ModalHook::Push(Handler handler) {
    Queue().push_back(std::move(handler));
}

ModalHook::Handler ModalHook::Take() {
    // An empty queue yields an empty Handler, which tests false.
    if (Queue().empty())
        return {};
    Handler handler = std::move(Queue().front());
    Queue().pop_front();
    return handler;
}

std::size_t ModalHook::Pending() {
    return Queue().size();
}

// Drops the queued handlers but leaves strict mode as it is.
void ModalHook::Clear() {
    Queue().clear();
}

}  // namespace ui::test
