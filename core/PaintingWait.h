// Work that may wait long for another program, done on the UI thread without freezing its windows.
#pragma once

#include <functional>

// Runs `work` and returns when it has ended. On the UI thread `work` runs on a thread of its own, while the
// UI thread goes on painting its windows and running its timers and posted messages (never the operator's
// input, which waits until the work has ended): a log entry or a save that waits for the lock another
// member's program holds freezes no window. On any other thread `work` runs on it.
void RunWhilePainting(const std::function<void()>& work);
