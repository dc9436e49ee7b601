/*
 * Runs the program around Qt's event loop: the constructor sets up the Japanese locale, Qt's
 * Japanese texts and the default font, and Run calls InitInstance, runs the loop and then calls
 * ExitInstance. Quitting goes through PostQuitMessage. It stores the exit code, then either ends
 * the loop at once or asks each live QuitGuard to end its own way; Release ends the loop when the
 * last guard is gone. While the loop runs, SIGTERM, SIGHUP and SIGINT arrive through a self-pipe
 * and become PostQuitMessage(0) on the UI thread. The file-scope `instance` pointer connects the
 * static calls and the guards to the App.
 */
#include "platform/ui/App.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/QtApplication.h"

#include <fcntl.h>
#include <unistd.h>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <csignal>

namespace ui {

namespace {

// Set by the App constructor and cleared only by that same App's destructor; PostQuitMessage and
// QuitGuard do nothing while it is null.
App* instance = nullptr;

// The system asking the program to end (SIGTERM at shut-down, SIGHUP when its session goes, SIGINT) is a quit
// request like the operator's: the handler only wakes the loop through a pipe, the loop posts the quit.
int quitSignalPipe[2] = {-1, -1};

// Does nothing but write one byte to the pipe. The result is ignored: the pipe is non-blocking,
// and if it is full a wake-up is already pending.
extern "C" void OnQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitSignalPipe[1], &byte, 1);
}

class QuitSignals {
  public:
    QuitSignals() {
        // If the pipe cannot be made, no notifier or handler is installed and `installed_` stays
        // false, so these signals keep their earlier dispositions.
        if (::pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(quitSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
            char bytes[16];
            // Every pending byte is drained so the notifier does not fire again for signals
            // already handled; several signals before the drain give a single quit request.
            while (::read(quitSignalPipe[0], bytes, sizeof bytes) > 0) {
            }
            App::PostQuitMessage(0);
        });
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by one of these signals resume instead of
        // failing.
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &action, &previous_[i]);
        installed_ = true;
    }
    // The previous handlers are restored first so that no handler writes to a closed pipe; the
    // notifier is dropped before the descriptor it watches is closed.
    ~QuitSignals() {
        if (installed_) {
            for (std::size_t i = 0; i < kSignals.size(); ++i)
                ::sigaction(kSignals[i], &previous_[i], nullptr);
        }
        notifier_.reset();
        for (int& fd : quitSignalPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};
    std::array<struct sigaction, 3> previous_{};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace

App::App(int& argc, char** argv) : qt_(std::make_unique<QtApplication>(argc, argv)) {
    instance = this;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Standard buttons read "はい", "いいえ", "キャンセル" and the folder browser speaks Japanese.
    auto* translator = new QTranslator(qt_.get());
    translationsLoaded_ =
        translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (translationsLoaded_)
        QApplication::installTranslator(translator);
    InstallFontSubstitutes();
    QFont font = MakeFont(FontDesc{});
    QApplication::setFont(font);
    // Closing the last window does not end the loop; only PostQuitMessage does.
    QApplication::setQuitOnLastWindowClosed(false);
}

App::~App() {
    if (instance == this)
        instance = nullptr;
}

App* App::Instance() {
    return instance;
}

int App::Run() {
    if (InitInstance()) {
        // Signals are turned into quit requests only while this object lives, that is, only while
        // the loop runs.
        const QuitSignals quitSignals;
        inLoop_ = true;
        exitCode_ = QApplication::exec();
        inLoop_ = false;
        quitPending_ = false;
    }
    return ExitInstance();
}

void App::PostQuitMessage(int exitCode) {
    if (instance == nullptr)
        return;
    instance->exitCode_ = exitCode;
    instance->quitPending_ = true;
    if (instance->guards_.empty()) {
        instance->EndLoop();
        return;
    }
    // Each guarded piece of work is asked once to end its own way; the loop ends with the last of them.
    const std::vector<QuitGuard*> guards = instance->guards_;
    for (QuitGuard* guard : guards) {
        if (std::find(instance->guards_.begin(), instance->guards_.end(), guard) == instance->guards_.end() ||
            guard->asked_)
            continue;
        guard->asked_ = true;
        if (guard->end_)
            guard->end_();
    }
}

void App::EndLoop() {
    if (inLoop_) {
        QCoreApplication::exit(exitCode_);
    } else {
        // Outside the loop the stored exit code still reaches ExitInstance through Run.
        quitPending_ = false;
    }
}

void App::Release(QuitGuard* guard) {
    std::erase(guards_, guard);
    if (quitPending_ && guards_.empty())
        EndLoop();
}

QuitGuard::QuitGuard(std::function<void()> end) : end_(std::move(end)) {
    if (App* app = App::Instance())
        app->guards_.push_back(this);
}

QuitGuard::~QuitGuard() {
    if (App* app = App::Instance())
        app->Release(this);
}

void App::PumpWaitingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool App::IsUiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace ui
