/*
 * Makes one screen on a fresh SampleHost, drives it through `drive` while it is open, and destroys
 * it while the host still exists, so the screen never outlives its sample data.
 */
#include "gallery/RunScreen.h"

#include <QPointer>
#include <QWidget>

#include "gallery/SampleHost.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

namespace gallery {

ScreenRun RunScreen(const GalleryScreen& screen, const std::function<void(ui::Dialog&)>& whileOpen) {
    ScreenRun run;
    SampleHost host;
    std::unique_ptr<ui::Dialog> dlg = screen.make(host);
    if (dlg == nullptr)
        return run;
    // For a modal screen this runs inside DoModal through the pushed ModalHook; for a modeless
    // screen it is called directly.
    const auto drive = [&](ui::Dialog& d) {
        run.opened = true;
        ui::test::RunFor(50);  // what the screen posts to itself while it opens
        whileOpen(d);
        const QPointer<QWidget> widget(d.Widget());
        ui::test::PressKey(d, ui::Key::Escape);
        run.closedByEsc =
            ui::test::RunUntil([&] { return widget.isNull() || d.IsEnded() || !widget->isVisible(); }, 3000);
        // A modal screen that ESC left open would keep DoModal from returning, so it is ended with
        // IDCANCEL.
        if (!run.closedByEsc && d.IsModal())
            d.EndDialog(ui::IDCANCEL);
    };
    if (screen.show == Show::Modal) {
        ui::test::ModalHook::Push(drive);
        dlg->DoModal();
    } else if (dlg->IsWindow()) {
        drive(*dlg);
    }
    // The screen goes before `host`, whose destructor resets the connections and the program state
    // the screen used.
    dlg.reset();
    return run;
}

}  // namespace gallery
