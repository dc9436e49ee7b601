// Test seam: while a script is installed no box is shown; each box is recorded (text, caption, buttons, icon,
// default button, owner) and answered with the next scripted result, or with its default button when the
// script has run out. Install one per test with Install(); Uninstall() (or the destructor) shows real boxes
// again.
#pragma once

#include "platform/ui/UiTypes.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ui::test {

struct MessageBoxCall {
    std::string text;
    std::string caption;
    unsigned buttons = 0;   // mb::Ok, mb::OkCancel, mb::YesNo, mb::YesNoCancel
    unsigned icon = 0;      // mb::IconError, ...
    int defaultResult = 0;  // the result of the default button
    WindowHandle owner = 0;
    int answer = 0;
};

class MessageBoxScript {
  public:
    MessageBoxScript() = default;
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    void Install();
    void Uninstall();
    static MessageBoxScript* Active();

    void Answer(int result) { answers_.push_back({result, nullptr}); }
    // As Answer, once `meanwhile` has run while the box stands: what another program does before the
    // operator answers.
    void Answer(int result, std::function<void()> meanwhile) {
        answers_.push_back({result, std::move(meanwhile)});
    }
    const std::vector<MessageBoxCall>& Calls() const { return calls_; }
    std::size_t UnusedAnswers() const { return answers_.size(); }

    // Used by ui::MessageBox.
    int Respond(MessageBoxCall call);

  private:
    struct Scripted {
        int result;
        std::function<void()> meanwhile;
    };
    std::deque<Scripted> answers_;
    std::vector<MessageBoxCall> calls_;
};

}  // namespace ui::test
