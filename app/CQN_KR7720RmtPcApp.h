// The application: start-up (single instance, program and data folders, management database, settings, worker
// threads, terminal list, card numbers, users and login, main window) and shut-down.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/DataFolderOption.h"
#include "db/CDbAccess.h"
#include "platform/os/FrontRequestListener.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/UiTypes.h"

class CMainFrame;
class CCardReaderTh;
class CPrintTh;

// The worker threads the shell starts and tells to quit are declared with their classes (CardReaderThread,
// PrintThread).

class CQN_KR7720RmtPcApp {
  public:
    static constexpr const char* kAppTitle = "QN_KR7720RmtPc";
    static constexpr const char* kInstanceName = "hPrevKR7720RmtPc";

    // `programPath` is the program file; its folder becomes ProgramFolder. `dataFolder` (absolute, with its
    // trailing '/') becomes AppFolder; empty, the program's folder does.
    explicit CQN_KR7720RmtPcApp(std::string programPath, std::string dataFolder = {});
    // The same with the data folder of the command line; a command line it refuses ends the start-up first.
    CQN_KR7720RmtPcApp(std::string programPath, DataFolderOption option);
    ~CQN_KR7720RmtPcApp();
    CQN_KR7720RmtPcApp(const CQN_KR7720RmtPcApp&) = delete;
    CQN_KR7720RmtPcApp& operator=(const CQN_KR7720RmtPcApp&) = delete;

    // true: run the message loop. false: end the program; ExitInstance runs all the same unless another
    // instance was found running (AlreadyRunning) or the single-instance lock could not be had at all: then
    // the process ends at once (EndsAtOnce) with the status StatusAtOnce gives.
    bool InitInstance();
    // Shut-down. Nothing is written into a data folder that start-up refused (no management database, or
    // none reached). The exit status: 0 after a run or a login the operator called off, 2 for a command line
    // that was refused, 1 for any other start-up that failed.
    int ExitInstance();
    bool AlreadyRunning() const { return alreadyRunning_; }
    bool EndsAtOnce() const { return alreadyRunning_ || noInstanceLock_; }
    // 0 for a second start, 1 when the single-instance lock could not be had at all.
    int StatusAtOnce() const { return exitCode_; }

    CMainFrame* MainFrame() const { return frame_.get(); }

  private:
    bool Fail(const std::string& message, int exitCode = 1);
    bool StartThreads();
    void StopThreads();

    std::string programPath_;
    DataFolderOption option_;
    os::SingleInstance instance_{kInstanceName};
    std::unique_ptr<os::FrontRequestListener> frontListener_;
    std::atomic<ui::WindowHandle> frameHandle_{0};
    CDbAccess db_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CCardReaderTh> cardReader_;
    std::unique_ptr<CPrintTh> printer_;
    bool settingsLoaded_ = false;
    bool dataFolderTaken_ = false;  // it holds the management database: shut-down writes its entries there
    int exitCode_ = 0;
    bool alreadyRunning_ = false;
    bool noInstanceLock_ = false;
};
