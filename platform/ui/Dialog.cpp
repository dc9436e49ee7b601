/*
 * Builds a dialog window and its controls from a template and runs it either modal or modeless.
 * CreateFromTemplate makes a top-level or child DialogWidget, sizes it in dialog units and has a
 * ControlFactory make each control, keeping ownership of the wrappers. DoModal and Create then
 * call DoDataExchange(false), CheckBindings and OnInitDialog in that order, and only afterwards
 * show the window. A modal run spins its own QEventLoop until EndDialog, DestroyWindow or the
 * widget's destruction stores a result in result_ and exits loop_. Key presses pass through
 * PreTranslateMessage, which tries the editing grid, the key table, the focused button, the
 * default button, and finally OK or Cancel.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Control.h"
#include "platform/ui/ControlFactory.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/DialogWidget.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Modality.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ui {

Dialog::Dialog(DialogTemplate dialogTemplate, Window* parent)
    : template_(std::move(dialogTemplate)), parent_(parent) {}

Dialog::~Dialog() {
    // The call is qualified, so the dialog's own teardown runs here: the wrappers are unregistered
    // and a running modal loop is exited.
    Dialog::DestroyWindow();
}

bool Dialog::CreateFromTemplate(Window* parent, bool modal) {
    // A dialog is created only once at a time; the call fails while its window exists.
    if (IsWindow())
        return false;
    // A parent given here replaces the one given to the constructor; a null one keeps it.
    if (parent != nullptr)
        parent_ = parent;
    QWidget* parentWidget = parent_ != nullptr ? parent_->Widget() : nullptr;
    const bool child = (template_.style & dialog_style::Child) != 0;
    // A child template needs a host widget, so without one creation fails.
    if (child && parentWidget == nullptr)
        return false;
    // A modal dialog opened with no parent belongs to the window the operator is working in (the innermost
    // modal dialog, else the active window): it stays in front of it and is centred over it. A window made
    // with no parent while a modal dialog runs belongs to that dialog, so the dialog's modality leaves it
    // usable.
    if (!child && parentWidget == nullptr)
        parentWidget = CurrentOwner(modal);
    Qt::WindowFlags flags =
        child ? Qt::Widget
              : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    // Only a top-level window without NoCloseBox gets a close box.
    if (!child && (template_.style & dialog_style::NoCloseBox) == 0)
        flags |= Qt::WindowCloseButtonHint;
    auto* widget = new DialogWidget(parentWidget, flags);
    widget->setFont(MakeFont(template_.font));
    const DialogUnits units(template_.font);
    const int width = units.ToPixelsX(template_.cx);
    const int height = units.ToPixelsY(template_.cy);
    // A child page can be resized by its host; a top-level window is fixed at its template size
    // and shows the caption.
    if (child) {
        widget->resize(width, height);
    } else {
        widget->setFixedSize(width, height);
        widget->setWindowTitle(QString::fromStdString(template_.caption));
    }
    // The window stays hidden until DoModal or Create shows it, after OnInitDialog.
    widget->hide();
    AttachWidget(widget);
    OwnWidget(true);
    // One factory serves the whole template, so its open radio group carries from one control to
    // the next in template order.
    ControlFactory factory(widget, this, units);
    for (const ControlTemplate& control : template_.controls)
        ownedControls_.push_back(factory.Make(control));
    // Frames stay under the controls placed over them, whatever their place in the template.
    for (const auto& control : ownedControls_) {
        if (control->Widget() != nullptr && control->Widget()->inherits("QGroupBox"))
            control->Widget()->lower();
    }
    // Clears the result of an earlier run, so IsEnded is false for the new window.
    result_.reset();
    return true;
}

void Dialog::RegisterBinding(BoundBase* binding) {
    bindings_.push_back(binding);
}

void Dialog::UnregisterBinding(const BoundBase* binding) {
    std::erase(bindings_, binding);
}

std::string Dialog::Name() const {
    return "dialog " + std::to_string(template_.id) + " \"" + template_.caption + "\"";
}

// Every problem is collected first, so one exception lists them all as Name() and ":" followed by
// an indented line per problem. The window is destroyed before the throw, so DoModal and Create
// leave no half-built window behind.
void Dialog::CheckBindings() {
    std::vector<std::string> problems;
    for (const BoundBase* binding : bindings_) {
        if (std::string problem = binding->Problem(); !problem.empty())
            problems.push_back(std::move(problem));
    }
    for (const int id : MappedControlIds()) {
        if (GetDlgItem(id) == nullptr)
            problems.push_back("a handler is mapped to control " + std::to_string(id) +
                               ", which is not in the template");
    }
    for (const KeyBinding& k : keys_) {
        // A RightButton rule must name a CSpreadSheet grid. Every other rule must name a Button,
        // unless it is kFocusedButton, which is resolved when the key is pressed.
        if (k.key == Key::RightButton) {
            if (dynamic_cast<const CSpreadSheet*>(GetDlgItem(k.button)) == nullptr)
                problems.push_back("the right button rule names grid " + std::to_string(k.button) +
                                   ", which is not a grid of the template");
            continue;
        }
        if (k.button != kFocusedButton && dynamic_cast<const Button*>(GetDlgItem(k.button)) == nullptr)
            problems.push_back("the key table presses button " + std::to_string(k.button) +
                               ", which is not a button of the template");
    }
    if (problems.empty())
        return;
    std::string message = Name() + ":";
    for (const std::string& problem : problems)
        message += "\n  " + problem;
    DestroyWindow();
    throw std::logic_error(message);
}

int Dialog::DoModal() {
    if (IsWindow())
        return -1;
    if (!CreateFromTemplate(nullptr, true))
        return -1;
    modal_ = true;
    MakeOwnerModal(Widget());
    DoDataExchange(false);
    CheckBindings();
    const bool focusFirst = OnInitDialog();
    // OnInitDialog may already end the dialog through EndDialog or destroy its window; then it is
    // neither shown nor looped, and its result is returned at once.
    if (!result_.has_value() && IsWindow()) {
        ShowWindow(true);
        if (IsWindow() && focusFirst)
            FocusFirstControl();
        QEventLoop loop;
        loop_ = &loop;
        auto hook = test::ModalHook::Take();
        if (!hook && test::ModalHook::Strict()) {
            // Under test in strict mode a dialog that no test drives would wait for an operator who never
            // comes: it ends at once, and the test fails with its name.
            test::ModalHook::ReportUnhooked(Name());
            result_ = -1;
        }
        if (hook) {
            // Test code runs inside the modal loop, where nested dialogs and posted messages behave as in
            // use.
            const QPointer<QWidget> widget(Widget());
            // A zero-delay timer runs the hook once loop.exec has started; the QPointer and result
            // check skip it when the dialog has already ended or its widget is gone.
            QTimer::singleShot(0, &loop, [this, widget, hook = std::move(hook)] {
                if (!widget.isNull() && !result_.has_value())
                    hook(*this);
            });
        }
        // Checked again because strict mode, or a step before this one, may already have set the
        // result.
        if (!result_.has_value() && IsWindow())
            loop.exec();
        loop_ = nullptr;
    }
    // A run that ended without a result counts as IDCANCEL.
    const int result = result_.value_or(IDCANCEL);
    DestroyWindow();
    modal_ = false;
    return result;
}

void Dialog::EndDialog(int result) {
    // For a modal dialog, this only stores the result and exits the loop, and DoModal destroys the
    // window afterwards. When called before the loop exists, for example from OnInitDialog,
    // DoModal skips the loop.
    result_ = result;
    if (modal_) {
        if (loop_ != nullptr)
            loop_->exit(0);
        return;
    }
    // A modeless dialog that ends is hidden; its owner destroys it.
    ShowWindow(false);
}

bool Dialog::Create(Window* parent) {
    if (!CreateFromTemplate(parent, false))
        return false;
    modal_ = false;
    DoDataExchange(false);
    CheckBindings();
    const bool focusFirst = OnInitDialog();
    // The window is shown only with the Visible style and only if OnInitDialog did not end it. The
    // return value is IsWindow, so an OnInitDialog that destroyed the window reports failure.
    if (IsWindow() && (template_.style & dialog_style::Visible) != 0 && !result_.has_value()) {
        ShowWindow(true);
        if (focusFirst)
            FocusFirstControl();
    }
    return IsWindow();
}

void Dialog::DestroyWindow() {
    // With no window left, the wrappers are still dropped.
    if (!IsWindow()) {
        ownedControls_.clear();
        return;
    }
    // However the dialog ends (ESC, its own handler, after a box or not), the screen beneath gets the input
    // back.
    const InputHandBack handBack(Widget());
    // Each wrapper is unregistered before it is freed, so the ID map holds no pointer to a
    // destroyed wrapper.
    for (const auto& control : ownedControls_)
        UnregisterControl(control->GetDlgCtrlID(), control.get());
    ownedControls_.clear();
    // Destroying a dialog during its modal run ends the run as IDCANCEL, unless a result was
    // already given.
    if (loop_ != nullptr) {
        if (!result_.has_value())
            result_ = IDCANCEL;
        loop_->exit(0);
    }
    Window::DestroyWindow();
}

void Dialog::OnWidgetDestroyed() {
    // The widget is already gone, so the wrappers are dropped without unregistering, and a modal
    // run ends as IDCANCEL unless a result was already given.
    ownedControls_.clear();
    if (loop_ != nullptr) {
        if (!result_.has_value())
            result_ = IDCANCEL;
        loop_->exit(0);
    }
}

bool Dialog::UpdateData(bool saving) {
    // Always reports success, whatever DoDataExchange does.
    DoDataExchange(saving);
    return true;
}

void Dialog::OnCommand(int id, Notify code) {
    // The base class's handlers run first; then a Clicked on IDOK or IDCANCEL also calls OnOK or
    // OnCancel.
    Window::OnCommand(id, code);
    if (code != Notify::Clicked)
        return;
    if (id == IDOK)
        OnOK();
    if (id == IDCANCEL)
        OnCancel();
}

bool Dialog::PreTranslateMessage(const KeyMessage& message) {
    // Alt and Ctrl combinations are never handled here.
    if (message.alt || message.ctrl)
        return false;
    const bool topLevel = (template_.style & dialog_style::Child) == 0;
    // A grid takes Enter for itself, and ESC while a cell is edited (it drops the edit).
    const GridView* grid = nullptr;
    // Looks for a GridView at the focus widget or any of its ancestors.
    for (QWidget* w = message.focus; w != nullptr && grid == nullptr; w = w->parentWidget()) {
        grid = dynamic_cast<const GridView*>(w);
    }
    if ((message.key == Key::Escape || message.key == Key::Enter) && grid != nullptr && grid->Editing())
        return false;
    if (RunKeyTable(message))
        return true;
    if (message.key == Key::Escape) {
        OnCommand(IDCANCEL, Notify::Clicked);
        return true;
    }
    // Enter inside a grid that is not editing is also left to the grid once the key table has
    // passed on it.
    if (message.key != Key::Enter || grid != nullptr)
        return false;
    // Enter on a push button of this dialog presses it.
    if (auto* focused = qobject_cast<QPushButton*>(message.focus);
        focused != nullptr && Window::FromWidgetOrParent(focused->parentWidget()) == this) {
        if (auto* button = dynamic_cast<Button*>(Window::FromWidget(focused))) {
            button->Click();
        } else {
            focused->click();
        }
        return true;
    }
    // The first default Button found in Controls() takes Enter; when it is disabled, Enter is
    // still consumed without a command.
    for (const auto& [id, control] : Controls()) {
        auto* button = dynamic_cast<Button*>(control);
        if (button == nullptr || !button->IsDefault())
            continue;
        if (button->IsWindowEnabled())
            OnCommand(id, Notify::Clicked);
        return true;
    }
    // A child page does not turn Enter into OK; it returns false, and the key goes unhandled here.
    if (!topLevel)
        return false;
    OnCommand(IDOK, Notify::Clicked);
    return true;
}

bool Dialog::RunKeyTable(const KeyMessage& message) {
    for (const KeyBinding& k : keys_) {
        // A right-button rule that does not hold is skipped, so later rules are still tried.
        if (k.key == Key::RightButton && message.key == Key::RightButton) {
            if (GridHoldsRightButton(k))
                return true;
            continue;
        }
        // The Shift flag must match exactly: a rule with Shift needs Shift down, and a rule
        // without it needs Shift up.
        if (k.key != message.key || ((k.flags & key_flag::Shift) != 0) != message.shift)
            continue;
        int id = k.button;
        if (id == kFocusedButton) {
            // Only a push button of this dialog (not of a page inside it) that has the focus.
            const auto* focused = qobject_cast<const QPushButton*>(message.focus);
            const Control* control =
                focused != nullptr ? dynamic_cast<const Button*>(Window::FromWidget(focused)) : nullptr;
            if (control == nullptr || Window::FromWidgetOrParent(focused->parentWidget()) != this)
                continue;
            id = control->GetDlgCtrlID();
        }
        const Control* button = GetDlgItem(id);
        // With IfEnabled, a missing or disabled button is not pressed; Swallow then consumes the
        // key anyway, and otherwise the next rule is tried.
        const bool press =
            (k.flags & key_flag::IfEnabled) == 0 || (button != nullptr && button->IsWindowEnabled());
        if (!press) {
            if ((k.flags & key_flag::Swallow) != 0)
                return true;
            continue;
        }
        // The command may end or destroy the dialog, so the QPointer and IsEnded guard the move of
        // focus onto the button.
        const QPointer<QWidget> widget(Widget());
        OnCommand(id, Notify::Clicked);
        if ((k.flags & key_flag::FocusButton) != 0 && !widget.isNull() && !IsEnded())
            GotoDlgCtrl(id);
        return true;
    }
    return false;
}

bool Dialog::GridHoldsRightButton(const KeyBinding& rule) const {
    const auto* grid = dynamic_cast<const CSpreadSheet*>(GetDlgItem(rule.button));
    if (grid == nullptr || grid->Widget() == nullptr)
        return false;
    // WhileEditing holds whenever the grid is editing a cell, wherever the focus is; WhileFocused
    // holds when the focus is the grid or lies inside it.
    if ((rule.flags & key_flag::WhileEditing) != 0 && grid->GetEditing())
        return true;
    const QWidget* focus = grid->Widget()->window()->focusWidget();
    const bool focused = focus != nullptr && (focus == grid->Widget() || grid->Widget()->isAncestorOf(focus));
    return (rule.flags & key_flag::WhileFocused) != 0 && focused;
}

Rect Dialog::MapDialogRect(int x, int y, int cx, int cy) const {
    // Uses the template's font, the same conversion CreateFromTemplate used for the window and its
    // controls.
    return DialogUnits(template_.font).ToPixels(x, y, cx, cy);
}

void Dialog::CheckDlgButton(int id, bool checked) {
    if (auto* button = dynamic_cast<Button*>(GetDlgItem(id)))
        button->SetCheck(checked);
}

bool Dialog::IsDlgButtonChecked(int id) const {
    const auto* button = dynamic_cast<const Button*>(GetDlgItem(id));
    return button != nullptr && button->GetCheck();
}

void Dialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    // Goes through the IDs from first to last inclusive, skipping any that are not Buttons. For
    // example, (101, 103, 102) checks 102 and unchecks 101 and 103.
    for (int id = firstId; id <= lastId; ++id) {
        auto* button = dynamic_cast<Button*>(GetDlgItem(id));
        if (button == nullptr)
            continue;
        auto* w = qobject_cast<QAbstractButton*>(button->Widget());
        // Unchecking a button of an exclusive group needs the group's exclusiveness out of the way.
        const bool exclusive = w != nullptr && w->group() != nullptr && w->group()->exclusive();
        // An exclusive Qt button group does not let its checked button be unchecked directly.
        if (exclusive && id != checkId)
            w->group()->setExclusive(false);
        button->SetCheck(id == checkId);
        if (exclusive && id != checkId)
            w->group()->setExclusive(true);
    }
}

int Dialog::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id) {
        if (IsDlgButtonChecked(id))
            return id;
    }
    // Returns 0 when no button in the range is checked.
    return 0;
}

void Dialog::FocusFirstControl() {
    // Goes in template order rather than focus-chain order, and picks the first control that is
    // enabled, not hidden and takes Tab focus.
    for (const ControlTemplate& t : template_.controls) {
        const Control* control = GetDlgItem(t.id);
        QWidget* w = control != nullptr ? control->Widget() : nullptr;
        if (w == nullptr || !w->isEnabled() || w->isHidden() || (w->focusPolicy() & Qt::TabFocus) == 0)
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

bool Dialog::TakesFocus(const QWidget* w) const {
    return w != nullptr && Widget() != nullptr && Widget()->isAncestorOf(w) && w->isEnabled() &&
           w->isVisible() && (w->focusPolicy() & Qt::TabFocus) != 0;
}

void Dialog::MoveFocus(bool forward) {
    QWidget* focus = Widget() == nullptr ? nullptr : Widget()->focusWidget();
    if (focus == nullptr)
        return;
    // Round the focus chain, staying inside this dialog.
    for (QWidget* w = forward ? focus->nextInFocusChain() : focus->previousInFocusChain(); w != focus;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (TakesFocus(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void Dialog::NextDlgCtrl() {
    MoveFocus(true);
}

void Dialog::PrevDlgCtrl() {
    MoveFocus(false);
}

}  // namespace ui
