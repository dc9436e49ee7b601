#include "platform/ui/App.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/QtApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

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
    }
    return ExitInstance();
}

void App::PostQuitMessage(int exitCode) {
    if (instance != nullptr)
        instance->exitCode_ = exitCode;
    if (instance != nullptr && instance->inLoop_)
        QCoreApplication::exit(exitCode);
}

void App::PumpWaitingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool App::IsUiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace ui
