// The function keys of a screen: each key runs its step and is consumed.
#pragma once

#include <functional>
#include <initializer_list>

#include "platform/ui/Window.h"

struct FunctionKey {
    ui::Key key;
    std::function<void()> run;
};

// Runs the step bound to the key of `message`; true when there was one (the key is then consumed).
inline bool RunFunctionKey(const ui::KeyMessage& message, std::initializer_list<FunctionKey> keys) {
    for (const FunctionKey& k : keys) {
        if (k.key == message.key) {
            k.run();
            return true;
        }
    }
    return false;
}
