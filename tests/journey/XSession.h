// A private X display for one journey: Xvfb on a free display number (it picks one itself through
// -displayfd) and a small window manager on it, so that stacking, focus and modality are the window system's.
// Both end when the object goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "WindowImage.h"

class XSession {
  public:
    // Logs go into `folder`. Check Ready() (and Problem()) before use.
    explicit XSession(const std::string& folder);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Ready() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    // ":N"
    const std::string& Display() const { return display_; }
    // The environment entry that points a child at this display.
    std::string DisplayEnv() const { return "DISPLAY=" + display_; }

    // Runs xdotool on this display (input through XTest; windows are only searched, never sent to).
    RunResult Xdo(const std::vector<std::string>& args) const;
    // What the screen shows of one window by its id, or of the whole screen (empty); nothing when it could
    // not be read, `problem` then saying why.
    std::optional<WindowImage> Image(const std::string& window, std::string& problem) const;
    // Writes the whole screen, or one window by its id, to `path` (X window dump); false when it could not.
    bool Screenshot(const std::string& path, const std::string& window = "") const;

  private:
    bool StartServer(const std::string& folder);
    bool StartWindowManager(const std::string& folder);

    std::string display_;
    std::string problem_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> wm_;
};
