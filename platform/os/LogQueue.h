// The program's writes to its logs in the order they were asked for, without the asking thread ever waiting
// for another program that holds a log's lock: a window that logs an operation goes on painting and taking
// input while another member's program writes or trims that log, however long it keeps the lock.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/FileAppend.h"

namespace os {

// One write to a log, trying the log's lock as it is told (AppendWhole, RewriteWhole). It may run many times:
// each run that finds the lock held (Written::LockHeld) has done nothing since the lock was tried, and what a
// run did before it tried the lock must be harmless to do again (a trim measures the log again under the
// lock).
using LogWrite = std::function<Written(LockWait)>;

// Runs `write` at once, trying its lock once, when no earlier write is still queued. When another program
// holds that lock, or an earlier write is queued, `write` joins the queue, which one thread of the program
// works through in order: the first write tries its lock again and again, however long the other program
// keeps it, and every later write waits behind it (behind a write of this kind every later one; behind an
// append (AppendInOrder) the later appends to its log, while those to another log go in). A write that fails
// for another reason (the disk, a lock file that is refused) is lost as on a full disk; a queued one is told
// at the shut-down (FinishWritesInOrder). `path` and `bytes` tell what `write` adds to which log
// (QueuedBytes); a trim gives none.
void WriteInOrder(LogWrite write, const std::string& path = {}, const std::string& bytes = {});

// AppendWhole of the entry `bytes` to the log at `path`, in order (WriteInOrder). The entries of a log that
// wait in the queue go in together, under one hold of its lock (AppendEntries), so that a program whose
// entries come faster than it can take the lock for each one on its own still writes them all.
void AppendInOrder(const std::string& path, const std::string& bytes);

// What the queued writes will add to the log at `path`, in their order: a reader of the log shows the
// entries of this program that wait for the lock after what the file holds.
std::string QueuedBytes(const std::string& path);

// How long the program's end waits, in all, for the locks of its logs while other programs hold them.
inline constexpr std::chrono::milliseconds kEndWait{10000};

// What a log did not take of the entries the program asked it to, and why: Written::LockHeld (given up
// while another program held a lock), Written::NoRoom (the disk took none of them) or Written::No (the log or
// its lock refused them).
struct Unwritten {
    std::string path;
    Written why = Written::No;
    std::vector<std::string> entries;  // in their order
};

// How the program tells it, once for all its entries: "<path> に書き込めませんでした（<why>）: <count> 行".
std::string UnwrittenSummary(const Unwritten& lost);

// Waits for every queued write to run (those queued meanwhile too), for as long as writing them takes, but
// for no more than `within` in all while the queue finds a lock held by another program: once that time has
// passed, the first time the queue finds a lock held it gives up those still queued: nothing of them is
// written, ever. Returns what queued writes could not write since the
// last call (the disk, a refusal) and what those given up would have added (a trim, which adds nothing, is
// left out), by log and reason in the order met. For the shut-down, so that a program whose log another
// program keeps locked still ends, and says what it could not write. The end of the process (exit) does the
// same within what is left of kEndWait after the waits of this function, so that the program's end waits
// kEndWait at most for locks however many logs are held, and tells what it gives up on standard error.
std::vector<Unwritten> FinishWritesInOrder(std::chrono::milliseconds within = kEndWait);

}  // namespace os
