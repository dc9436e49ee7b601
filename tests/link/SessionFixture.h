// A session run against the terminal simulator on a pseudo-terminal: the program folder and the COM folder
// are fresh temporary folders, the settings point the session at COM3, and the session is driven tick by tick
// at a fraction of the real pacing.
#pragma once

#include "PeerProcess.h"
#include "link/CommSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The session with its view hooks recorded.
class RecordingSession : public CommSession {
  public:
    std::map<int, std::string> texts;
    std::vector<std::string> progressTexts;  // every text of control 1301, in order
    int finishedCalls = 0;

  protected:
    void ShowText(int id, const std::string& text) override {
        texts[id] = text;
        if (id == kCtlProgress2) {
            progressTexts.push_back(text);
        }
    }
    void SessionFinished() override { ++finishedCalls; }
};

class SessionFixture : public ::testing::Test {
  protected:
    static constexpr int kPort = 3;

    void SetUp() override;
    void TearDown() override;

    // Starts the simulator on COM3 with the given extra arguments (tick scaled like the session).
    void StartSim(const std::vector<std::string>& args, bool modem);
    // The owner's part of the job, the connection form in the settings and the pacing.
    void PrepareJob(CommSession& session, int operation, bool modem) const;
    std::unique_ptr<RecordingSession> NewSession(int operation, bool modem);
    // Runs the session to its end (or until the limit); presses F1 when the session asks for it unless
    // `confirm` is false. Returns false when the limit ran out.
    bool Run(RecordingSession& session, int limitMs = 60000, bool confirm = true,
             const std::function<void(RecordingSession&)>& afterTick = {});
    // The simulator's trace lines starting with one of the prefixes ("R ", "S ", "M ", "X ").
    std::vector<std::string> Trace(const std::string& prefixes = "RS") const;
    // Every frame the simulator received, whole, in upper-case hexadecimal, in order.
    std::vector<std::string> ReceivedFrames() const;
    std::string ProgramFile(const std::string& relative) const;

    std::filesystem::path dir_;
    std::filesystem::path comDir_;
    std::string tracePath_;
    std::string framesPath_;
    int scale_ = 5;  // percent of the real pacing
    // The simulator's tick; 0: a little slower than the session's, so that its own re-send wait stays longer
    // than the session's reply countdown, as with real terminals.
    int simTickMs_ = 0;
    std::unique_ptr<PeerProcess> sim_;
};
