#include "platform/ui/BusyWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <thread>

namespace ui {

namespace {

std::atomic<int> showing{0};

bool OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

void BusyWait(const std::function<bool()>& done, std::string_view text, int pollMs) {
    if (done()) {
        return;
    }
    if (!OnUiThread()) {
        while (!done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        }
        return;
    }
    QWidget box(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), &box));
    box.setCursor(Qt::WaitCursor);
    box.show();
    ++showing;
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    timer.start(pollMs);
    loop.exec();
    --showing;
}

bool BusyWaitShowing() {
    return showing.load() > 0;
}

}  // namespace ui
