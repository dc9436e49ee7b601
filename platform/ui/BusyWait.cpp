#include "platform/ui/BusyWait.h"

#include "platform/ui/Modality.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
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
    // Owned by the window the operator works in, so it stands above it (on the heap: a message handled
    // meanwhile may destroy that window, and the notice with it); application-modal all the same: no window
    // takes input while the wait lasts.
    const QString title = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QPointer<QWidget> box =
        new QWidget(CurrentOwner(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(title);
    auto* layout = new QVBoxLayout(box.data());
    layout->addWidget(new QLabel(title, box.data()));
    box->setCursor(Qt::WaitCursor);
    box->show();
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
    const InputHandBack handBack(box.data());
    delete box.data();
}

bool BusyWaitShowing() {
    return showing.load() > 0;
}

}  // namespace ui
