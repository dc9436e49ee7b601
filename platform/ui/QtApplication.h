// The Qt application object: every key-down (and right button press) passes the windows' pre-translation
// hooks once, innermost window first, before the focused control gets it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace ui {

class QtApplication : public QApplication {
  public:
    QtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    // SetFocus/KillFocus of the controls that do not tell it themselves: the focus moving into or out of a
    // control as a whole (a grid's cell editor, a combo's edit field and its list are the control's own).
    void FocusEvent(QWidget* widget, const QFocusEvent& event);

    bool swallowContextMenu_ = false;
    QPointer<QWidget> focusHolder_;  // the control last told it has the focus
};

// Runs the pre-translation hooks of the windows around `focus` for a key-down; true when one consumed it.
bool PreTranslateKey(QWidget* focus, const QKeyEvent& event);
// The same for a right button press on `target` (Key::RightButton; `focus` is the widget under the mouse).
bool PreTranslateRightButton(QWidget* target, const QMouseEvent& event);

}  // namespace ui
