#include "platform/ui/DialogWidget.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/Modality.h"

#include <QCloseEvent>

namespace ui {

DialogWidget::DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    setAutoFillBackground(true);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The window stays until the dialog itself ends; the close box only asks it to.
    event->ignore();
    // A disabled window, or one a modal window blocks, does not listen to its close box.
    if (!TakesInput(this))
        return;
    if (auto* dialog = dynamic_cast<Dialog*>(Window::FromWidget(this)))
        dialog->OnCommand(IDCANCEL, Notify::Clicked);
}

}  // namespace ui
