// The application: the Qt event loop with start-up and shut-down hooks around it, Japanese throughout (Qt's
// own Japanese texts loaded, the screens' Japanese face mapped to the installed IPA Gothic), and the services
// every window shares: the main window, the quit message, pumping waiting messages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class QtApplication;
class QuitGuard;
class Window;

class App {
  public:
    App(int& argc, char** argv);
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App* Instance();

    // Start-up: false ends the program (ExitInstance runs all the same).
    virtual bool InitInstance() { return true; }
    // Shut-down; its result is the process exit code.
    virtual int ExitInstance() { return exitCode_; }
    // InitInstance, the event loop until the quit message, ExitInstance. While the loop runs, SIGTERM, SIGHUP
    // and SIGINT are quit requests (PostQuitMessage(0)) instead of ending the process on the spot.
    int Run();

    void SetMainWindow(Window* window) { mainWindow_ = window; }
    Window* MainWindow() const { return mainWindow_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    const std::string& Title() const { return title_; }

    // Ends the program's message loop (Run) with the code. Outside that loop (start-up, tests) only the code
    // is kept: ending Qt's loops there would end every modal loop that runs after it at once. While work
    // that must end its own way is running (QuitGuard), that work is asked to end first and the loop ends
    // when the last of it has ended.
    static void PostQuitMessage(int exitCode);
    // True from a PostQuitMessage until the loop ends (or, outside the loop, once the guards are released).
    bool QuitPending() const { return quitPending_; }
    // Handles the messages waiting now (the long loops of some screens do this between steps) and returns.
    static void PumpWaitingMessages();
    static bool IsUiThread();
    bool JapaneseTranslationsLoaded() const { return translationsLoaded_; }

  private:
    friend class QuitGuard;
    void Release(QuitGuard* guard);
    void EndLoop();

    std::unique_ptr<QtApplication> qt_;
    std::vector<QuitGuard*> guards_;
    bool quitPending_ = false;
    Window* mainWindow_ = nullptr;
    std::string title_;
    int exitCode_ = 0;
    bool inLoop_ = false;
    bool translationsLoaded_ = false;
};

// Work that must end through its own path before the program ends (a running communication session, which
// hangs up its line): while a guard lives, a quit request calls its `end` once and waits; the program ends
// when the last guard is destroyed.
class QuitGuard {
  public:
    explicit QuitGuard(std::function<void()> end);
    ~QuitGuard();
    QuitGuard(const QuitGuard&) = delete;
    QuitGuard& operator=(const QuitGuard&) = delete;

  private:
    friend class App;
    std::function<void()> end_;
    bool asked_ = false;
};

}  // namespace ui
