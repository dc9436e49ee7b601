// The folder browser: a modal choice of a folder (Qt's own Japanese folder dialog). While a test has
// installed a FolderBrowserScript the dialog is not shown and the script answers.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Window;

class FolderBrowser {
  public:
    // The chosen folder, or nothing when the operator cancelled.
    static std::optional<std::string> Browse(const Window* owner, std::string_view title,
                                             std::string_view start);
};

namespace test {

class FolderBrowserScript {
  public:
    FolderBrowserScript();
    ~FolderBrowserScript();
    FolderBrowserScript(const FolderBrowserScript&) = delete;
    FolderBrowserScript& operator=(const FolderBrowserScript&) = delete;
    static FolderBrowserScript* Active();

    void Answer(std::optional<std::string> folder) { answers_.push_back(std::move(folder)); }
    // What each browse was asked: its title and starting folder. With no answer left, a browse is cancelled.
    std::vector<std::pair<std::string, std::string>> calls;
    std::optional<std::string> Respond(std::string_view title, std::string_view start);

  private:
    std::deque<std::optional<std::string>> answers_;
};

}  // namespace test
}  // namespace ui
