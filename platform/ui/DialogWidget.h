// The Qt widget behind a dialog: its close box is the dialog's cancel command while the window takes input.
#pragma once

#include <QWidget>

namespace ui {

class DialogWidget : public QWidget {
  public:
    DialogWidget(QWidget* parent, Qt::WindowFlags flags);

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace ui
