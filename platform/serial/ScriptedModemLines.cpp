/*
 * Holds a test's script of modem lines behind one mutex, because the port's thread and the test
 * both call it. Output calls append timestamped changes, which the query methods read back.
 */
#include "platform/serial/ScriptedModemLines.h"

#include <utility>

namespace serial {

// The change is logged even when refusing, so refused calls still show up in Changes.
bool ScriptedModemLines::Record(Line line, bool on) {
    const std::lock_guard lock(mutex_);
    changes_.push_back({line, on, std::chrono::steady_clock::now()});
    return !refuse_;
}

std::uint32_t ScriptedModemLines::Status() {
    const std::lock_guard lock(mutex_);
    return status_;
}

std::uint32_t ScriptedModemLines::TakeLineErrors() {
    const std::lock_guard lock(mutex_);
    // Hands back every bit injected since the last take and zeroes them.
    return std::exchange(errors_, 0u);
}

void ScriptedModemLines::ControlFlagsHanded(std::uint32_t cflag) {
    const std::lock_guard lock(mutex_);
    handedFlags_ = cflag;
}

std::optional<std::uint32_t> ScriptedModemLines::HandedControlFlags() const {
    const std::lock_guard lock(mutex_);
    return handedFlags_;
}

void ScriptedModemLines::SetStatus(std::uint32_t modemStatusBits) {
    const std::lock_guard lock(mutex_);
    status_ = modemStatusBits;
}

void ScriptedModemLines::InjectLineErrors(std::uint32_t lineErrorBits) {
    const std::lock_guard lock(mutex_);
    // ORed in, so several injections before one take are reported together.
    errors_ |= lineErrorBits;
}

void ScriptedModemLines::RefuseOutputs(bool refuse) {
    const std::lock_guard lock(mutex_);
    refuse_ = refuse;
}

std::vector<ScriptedModemLines::Change> ScriptedModemLines::Changes() const {
    const std::lock_guard lock(mutex_);
    return changes_;
}

bool ScriptedModemLines::IsOn(Line line) const {
    const std::lock_guard lock(mutex_);
    // Newest change of the line wins; a line never set reads as off.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        if (it->line == line) {
            return it->on;
        }
    }
    return false;
}

std::chrono::milliseconds ScriptedModemLines::LastPulse(Line line, bool pulseLevel) const {
    const std::lock_guard lock(mutex_);
    // Walk back: the latest change away from pulseLevel, then the change into pulseLevel before it.
    const Change* end = nullptr;
    // Example for DTR with pulseLevel true: on at 0, off at 10, on at 20. The change on at 20 is
    // still open and skipped, off at 10 becomes the end, on at 0 ends the walk, and the result is
    // 10 ms.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        if (it->line != line) {
            continue;
        }
        if (end == nullptr) {
            if (it->on != pulseLevel) {
                end = &*it;
            }
            continue;
        }
        if (it->on == pulseLevel) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(end->at - it->at);
        }
    }
    return std::chrono::milliseconds(-1);
}

}  // namespace serial
