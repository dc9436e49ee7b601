// The fixture of a journey: one operator task done on the real program under a private X display, with input
// only through the window system (XTest by xdotool; windows are searched by title, never sent to), and the
// end state read from the program folder afterwards.
//
// Each journey gets a temporary folder with a copy of the program folder (fresh databases and settings), its
// own runtime, COM, USB and PDF folders, an X server and a window manager. A failed step throws: the message
// names the step and the screenshot (X window dump) taken at that moment; the folder is then kept.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Process.h"
#include "XSession.h"

class JourneyFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Journey : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Paths inside the journey's folder; Program("MDB/KR7720RMT.MDB") inside its program folder; Data(...)
    // inside the data folder the program runs on (its program folder unless the journey keeps them apart).
    std::string Folder(const std::string& relative = "") const;
    std::string Program(const std::string& relative = "") const;
    std::string Data(const std::string& relative = "") const;

    // Before the start: the data kept apart from the program, in the folder "data" of the journey that
    // quilmar_install makes; the program is started with --data-folder on it. Seeds, settings, rows and the
    // operation log are then those of that folder.
    void KeepDataApart();

    // Before the start: a user of the management database (the password in the clear, as an older
    // installation kept it; the program keeps its hash after the first login), a settings key.
    void SeedUser(const std::string& name, const std::string& password, int authority);
    void SetSetting(const std::string& section, const std::string& key, const std::string& value);

    // Starts the program on the journey's display and waits for its main window.
    void StartProgram();
    // Starts the program with these arguments only (no data folder added) and these environment entries over
    // the journey's ("NAME=value"): a start that may be refused, so nothing is waited for.
    void StartProgramWith(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    // Waits for the program to end by itself; its exit status (a program that runs on, or is killed by a
    // signal, fails the step).
    int ProgramExitStatus();
    // A peer of tools/ (or any program) that lives until the journey ends; its output goes to <name>.log.
    // With `withInput` its standard input is a pipe that `Process::Send` writes lines to.
    Process& StartPeer(const std::string& name, const std::vector<std::string>& argv, bool withInput = false);
    // A simulator of tools/ by its file name.
    static std::string Tool(const std::string& name);

    // The step now under way: a failure names it.
    void Step(const std::string& name);
    [[noreturn]] void Fail(const std::string& what);

    // Waits until a shown window whose title begins with `title` exists; its id.
    std::string FindWindow(const std::string& title, int ms = kWindowMs);
    // Waits until a shown window whose title begins with `title` exists and has the input focus; its id.
    std::string WaitWindow(const std::string& title, int ms = kWindowMs);
    // Waits until no shown window's title begins with `title`.
    void WaitGone(const std::string& title, int ms = kWindowMs);
    // Whether a shown window's title begins with `title` right now.
    bool Shown(const std::string& title);
    // The id of the window that has the input focus now, or empty.
    std::string ActiveWindow();
    // Whether the window `upper` stands above the window `lower` in the window manager's stacking order.
    bool StackedAbove(const std::string& upper, const std::string& lower);
    // Keys by their X names ("F5", "Return", "Tab", "shift+Tab") and text, through XTest to the focused
    // window.
    void Key(const std::vector<std::string>& keys);
    void Type(const std::string& text);
    // A left click at (x, y) inside the window `id` (a list with locked cells takes its row only this way).
    void Click(const std::string& id, int x, int y);
    // Answers the message box of that caption with Enter (its default button) or a key.
    void Answer(const std::string& caption, const std::string& key = "Return");
    // The same for a question or a report whose caption an error box may carry as well: a box of that caption
    // that shows the error icon fails the step.
    void AnswerUnlessError(const std::string& caption, const std::string& key = "Return");
    // Whether the window `id` shows the error icon (red at its top left).
    bool ShowsErrorIcon(const std::string& id);

    // Waits until `done` holds, checking every 50 ms; fails the step with `what` after `ms`.
    template <typename Condition>
    void WaitFor(const std::string& what, Condition done, int ms = kWindowMs);

    // Steps many journeys share, done on the screens as an operator does them.
    // The login screen of the start: user and password, F1.
    void LogIn(const std::string& name, const std::string& password);
    // From the main menu: the terminal menu, the selection screen, a new terminal (ID "PP-NNNNNN", mode
    // Olvar) with its tenant, saved and selected; ends on the terminal menu.
    void RegisterAndSelectTerminal(const std::string& prefix, const std::string& number,
                                   const std::string& name, const std::string& tenant = "");

    // On the backup/restore screen, from its backup/restore choice: the folder typed and the first terminal
    // of the list it shows ticked.
    void TickFirstTerminalOfFolder(const std::string& folder);

    // Ends the program as the operator does (ESC on the main menu, then yes) and checks it ended cleanly.
    void ExitProgram();

    // End state: rows of a database of the data folder (each row the listed columns, NULL as "<null>"),
    // and the operation log entries as "kind|detail|terminal|result|operator".
    std::vector<std::vector<std::string>> Rows(const std::string& db, const std::string& sql,
                                               const std::vector<std::string>& columns) const;
    std::vector<std::string> OperationLog() const;
    std::string ReadFile(const std::string& path) const;
    // The lines of a text, each without its CR LF or LF.
    static std::vector<std::string> Lines(const std::string& text);

    static constexpr int kWindowMs = 30000;

  private:
    std::vector<std::string> ProgramEnv() const;
    std::string Screenshot();
    std::string WindowNames();

    std::string folder_;
    bool dataApart_ = false;
    std::chrono::steady_clock::time_point started_;
    std::string step_ = "start";
    std::string shot_;
    int shots_ = 0;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<Process> program_;
    std::vector<std::unique_ptr<Process>> peers_;
};

template <typename Condition>
void Journey::WaitFor(const std::string& what, Condition done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            Fail(what);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
