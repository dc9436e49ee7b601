// The Qt application object: every key-down passes the windows' pre-translation hooks once, innermost window
// first, before the focused control gets it.
#pragma once

#include <QApplication>
#include <QKeyEvent>

namespace ui {

class QtApplication : public QApplication {
  public:
    QtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the pre-translation hooks of the windows around `focus` for a key-down; true when one consumed it.
bool PreTranslateKey(QWidget* focus, const QKeyEvent& event);

}  // namespace ui
