// The print thread: runs the print of a range of terminals that the print-terminal dialog hands it with
// WM_PRINT_START (the terminal list, kind 19, or the batch print of every report), and answers WM_PRINT_DONE
// to the request's OWNER_WND. Started by the shell at start-up and told to quit at shut-down.
#pragma once

#include <atomic>

#include "platform/ui/WorkerThread.h"

class CPrintTh : public ui::WorkerThread {
  public:
    CPrintTh();
    // The thread runs this object's overrides: it ends before the object does.
    ~CPrintTh() override { StopThread(); }

  private:
    void OnPrintJob(ui::WParam wParam, ui::LParam lParam);
};

// The one print thread, set by the shell at start-up.
extern CPrintTh* PrintThread;

// 1 asks a running batch to stop at its next check. Written by the UI thread, read by the print thread.
extern std::atomic<int> PrintCancelFlag;
