// Calls a worker thread makes on the UI thread and waits for (a message box, a sent message). They are queued
// here, not as Qt events, so that a UI thread that waits for a worker (WorkerThread::Join) can keep
// delivering exactly these calls while it waits — a worker blocked on one can never deadlock the shut-down.
#pragma once

#include <functional>

namespace ui {

// Runs `call` on the UI thread and returns when it has run (from the UI thread itself, or with no
// application, it runs at once).
void CallOnUiThreadAndWait(std::function<void()> call);
// Runs the calls workers are waiting for (UI thread).
void DeliverWaitingCalls();

}  // namespace ui
