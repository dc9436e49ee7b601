// The card reader thread: owns the card reader/writer. Started by the shell at start-up and told to quit at
// shut-down; the card screens attach to it with their thread messages.
#pragma once

#include "platform/ui/WorkerThread.h"

class CCardReaderTh : public ui::WorkerThread {
  public:
    CCardReaderTh() = default;
    // The thread runs this object's overrides: it ends before the object does.
    ~CCardReaderTh() override { StopThread(); }
};
