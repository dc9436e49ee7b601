// The print thread: runs batch printing of a range of terminals. Started by the shell at start-up and told to
// quit at shut-down; the printing dialogs hand it their requests with thread messages.
#pragma once

#include "platform/ui/WorkerThread.h"

class CPrintTh : public ui::WorkerThread {
  public:
    CPrintTh() = default;
    // The thread runs this object's overrides: it ends before the object does.
    ~CPrintTh() override { StopThread(); }
};
