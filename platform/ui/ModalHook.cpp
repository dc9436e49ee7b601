#include "platform/ui/ModalHook.h"

#include <deque>

namespace ui::test {

namespace {
std::deque<ModalHook::Handler>& Queue() {
    static std::deque<ModalHook::Handler> queue;
    return queue;
}
}  // namespace

void ModalHook::Push(Handler handler) {
    Queue().push_back(std::move(handler));
}

ModalHook::Handler ModalHook::Take() {
    if (Queue().empty())
        return {};
    Handler handler = std::move(Queue().front());
    Queue().pop_front();
    return handler;
}

std::size_t ModalHook::Pending() {
    return Queue().size();
}

void ModalHook::Clear() {
    Queue().clear();
}

}  // namespace ui::test
