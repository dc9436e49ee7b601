#include "core/PaintingWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <future>
#include <system_error>

#include "platform/ui/App.h"

namespace {

// How often the waiting UI thread handles what has come in meanwhile.
constexpr std::chrono::milliseconds kPaintStep{5};

}  // namespace

void RunWhilePainting(const std::function<void()>& work) {
    if (!ui::App::IsUiThread()) {
        work();
        return;
    }
    std::future<void> done;
    try {
        done = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit): the work is done all the same, on this thread.
        work();
        return;
    }
    while (done.wait_for(kPaintStep) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // What `work` threw comes out here, on the caller's thread.
    done.get();
}
