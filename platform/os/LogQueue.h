// The program's writes to its logs in the order they were asked for, without the asking thread ever waiting
// for another program that holds a log's lock: a window that logs an operation goes on painting and taking
// input while another member's program writes or trims that log.
#pragma once

#include <functional>
#include <string>

#include "platform/os/FileAppend.h"

namespace os {

// One write to a log, trying the log's lock as it is told (AppendWhole, RewriteWhole). It may run twice: once
// trying the lock once, then again waiting for it, so what it did the first time must be harmless to do again
// (a trim measures the log again under the lock).
using LogWrite = std::function<Written(LockWait)>;

// Runs `write` at once, trying its lock once, when no earlier write is still queued. When that lock is held,
// or an earlier write is queued, `write` joins the queue, which one thread of the program works through in
// order, each write waiting for its lock as long as AppendWhole does; a write that still fails is lost as on
// a full disk. `path` and `bytes` tell what `write` adds to which log (QueuedBytes); a trim gives none.
void WriteInOrder(LogWrite write, const std::string& path = {}, const std::string& bytes = {});

// AppendWhole of `bytes` to the log at `path`, in order (WriteInOrder).
void AppendInOrder(const std::string& path, const std::string& bytes);

// What the queued writes will add to the log at `path`, in their order: a reader of the log shows the
// entries of this program that wait for the lock after what the file holds.
std::string QueuedBytes(const std::string& path);

// Returns once every queued write has run: at shut-down, and before a trim of the logs, which must find every
// entry this program made. It waits as long as the queued writes wait for their locks.
void FinishWritesInOrder();

}  // namespace os
