/*
 * Keeps the one installed script in a file-level pointer; Respond answers from the front of the
 * queue, running its meanwhile first, and records every call with its answer.
 */
#include "platform/ui/MessageBoxScript.h"

namespace ui::test {

namespace {
MessageBoxScript* active = nullptr;
}

MessageBoxScript::~MessageBoxScript() {
    Uninstall();
}

void MessageBoxScript::Install() {
    active = this;
}

void MessageBoxScript::Uninstall() {
    // Uninstalling a script that is not the installed one leaves the installed one in place.
    if (active == this)
        active = nullptr;
}

MessageBoxScript* MessageBoxScript::Active() {
    return active;
}

int MessageBoxScript::Respond(MessageBoxCall call) {
    call.answer = call.defaultResult;
    if (!answers_.empty()) {
        const Scripted next = std::move(answers_.front());
        answers_.pop_front();
        if (next.meanwhile)
            next.meanwhile();
        call.answer = next.result;
    }
    calls_.push_back(call);
    return call.answer;
}

}  // namespace ui::test
