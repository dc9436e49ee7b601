#include "platform/ui/App.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/QtApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>
#include <algorithm>

namespace ui {

namespace {
App* instance = nullptr;
}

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
