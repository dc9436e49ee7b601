/*
 * Drives CommSession against the quilmar-termsim simulator in a per-process temporary folder.
 * SetUp makes the folders and resets the settings and the current terminal; StartSim launches the
 * simulator on COM3 inside the COM folder and waits for its link. NewSession prepares a job, and
 * Run ticks the session with sleeps until it reports finished or the limit passes. Trace,
 * ReceivedFrames and ProgramFile read back what the simulator and the program wrote. StartSim must
 * come before Run, because the session needs the link to exist.
 */
#include "SessionFixture.h"

#include "core/AppState.h"
#include "db/TermList.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// QUILMAR_TOOLS_DIR, or <build>/tools beside the <build>/tests folder this executable runs from.
std::string ToolsDir() {
    // An empty QUILMAR_TOOLS_DIR counts as unset.
    if (const char* dir = std::getenv("QUILMAR_TOOLS_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    // Two levels up from the running executable, then "tools".
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools").string();
}

}  // namespace

void SessionFixture::SetUp() {
    // The pid in the folder name keeps parallel test processes apart. Anything left from an
    // earlier run with the same pid is removed first.
    dir_ = fs::temp_directory_path() / ("link-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    comDir_ = dir_ / "com";
    fs::create_directories(comDir_);
    fs::create_directories(dir_ / "prog");
    // The simulator's link is created under this folder as COM3, and the variable names the folder
    // to this process.
    setenv("QUILMAR_COM_DIR", comDir_.c_str(), 1);
    tracePath_ = (dir_ / "sim.trace").string();
    framesPath_ = (dir_ / "sim.frames").string();
    AppFolder = (dir_ / "prog").string() + "/";
    ProgramFolder = AppFolder;
    Settings = AppSettings{};
    // The modem trace expects Cmd01 and Cmd02 verbatim, and the dial check relies on the COM3 port
    // number.
    Settings.PortNo = kPort;
    Settings.Bps = 4;
    Settings.Cmd01 = "ATB0E0L3M2TQ0V1X1&K0&P1";
    Settings.Cmd02 = "AT%C0+MS=0,0,300,300";
    Settings.Code = "9846";
    Settings.Log = 1;
    Settings.FtpTimeOut = 5000;
    CurrentTerminal.TERM_ID = "AB123456";
    CurrentTerminal.TENANTO_ID = "0001";
    CurrentUser.USER_NAME = "担当者";
}

void SessionFixture::TearDown() {
    // Drops the simulator before removing the folder it writes its trace and frames into.
    sim_.reset();
    fs::remove_all(dir_);
}

void SessionFixture::StartSim(const std::vector<std::string>& args, bool modem) {
    const std::string link = (comDir_ / ("COM" + std::to_string(kPort))).string();
    std::vector<std::string> argv = {ToolsDir() + "/quilmar-termsim",
                                     "--link",
                                     link,
                                     "--trace",
                                     tracePath_,
                                     "--frames",
                                     framesPath_,
                                     "--tick-ms",
                                     std::to_string(simTickMs_ > 0 ? simTickMs_ : std::max(1, 3 * scale_))};
    if (modem) {
        argv.push_back("--modem");
    }
    argv.insert(argv.end(), args.begin(), args.end());
    sim_ = std::make_unique<PeerProcess>(argv);
    // Fails the test if the link path has not appeared within 5 s.
    ASSERT_TRUE(WaitForPath(link, 5000)) << "simulator did not start";
}

void SessionFixture::PrepareJob(CommSession& session, int operation, bool modem) const {
    // CommMode 0 selects the modem and 1 the cable.
    Settings.CommMode = modem ? 0 : 1;
    session.SetTimeScale(scale_);
    session.CommJob.Operation = operation;
    session.CommJob.DisplayId = "AB-123456";
    session.CommJob.TermName = "テスト端末";
    // The default number needs no stripping, so the modem dials "ATD0312345678;".
    session.CommJob.DialNumber = "0312345678";
    session.CommJob.SetTime = "20261214093015";
}

std::unique_ptr<RecordingSession> SessionFixture::NewSession(int operation, bool modem) {
    auto session = std::make_unique<RecordingSession>();
    PrepareJob(*session, operation, modem);
    return session;
}

bool SessionFixture::Run(RecordingSession& session, int limitMs, bool confirm,
                         const std::function<void(RecordingSession&)>& afterTick) {
    using Clock = std::chrono::steady_clock;
    const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
    session.InitSession();
    session.PrepareConnection();
    // The first wait is one real second scaled, which is 50 ms at scale 5.
    int delay = session.Scaled(1000);
    while (Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // Each tick returns the next wait, and a negative value means the session has stopped
        // ticking.
        delay = session.OnTimerTick();
        if (confirm && session.IsConnectConfirmEnabled()) {
            session.OnConnectConfirm();
        }
        // The hook runs only while the session is unfinished. If the hook itself finishes the
        // session, Run returns at once.
        if (afterTick && !session.IsFinished()) {
            afterTick(session);
            if (session.IsFinished()) {
                return true;
            }
        }
        if (delay < 0) {
            return session.IsFinished();
        }
    }
    // The limit is checked before each sleep, so a run can overshoot it by one wait.
    return false;
}

std::vector<std::string> SessionFixture::Trace(const std::string& prefixes) const {
    std::vector<std::string> lines;
    std::ifstream in(tracePath_);
    std::string line;
    while (std::getline(in, line)) {
        // Keeps lines of the form "<prefix> …" whose first character is one of `prefixes`. A
        // missing trace file gives an empty list.
        if (line.size() > 2 && line[1] == ' ' && prefixes.find(line[0]) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> SessionFixture::ReceivedFrames() const {
    std::vector<std::string> frames;
    std::ifstream in(framesPath_);
    std::string line;
    while (std::getline(in, line)) {
        frames.push_back(line);
    }
    return frames;
}

std::string SessionFixture::ProgramFile(const std::string& relative) const {
    // Reads the whole file as bytes; a missing file gives an empty string.
    std::ifstream in(dir_ / "prog" / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
