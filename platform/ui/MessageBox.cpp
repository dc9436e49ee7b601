#include "platform/ui/MessageBox.h"

#include "platform/ui/App.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/Modality.h"
#include "platform/ui/UiThreadCalls.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <vector>

namespace ui {

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonChoice> ButtonsOf(unsigned buttons) {
    switch (buttons) {
        case mb::OkCancel:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case mb::YesNoCancel:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case mb::YesNo:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

int DefaultIndex(unsigned type, std::size_t count) {
    const unsigned d = (type & mb::DefaultMask) >> 8;
    return d < count ? static_cast<int>(d) : 0;
}

QMessageBox::Icon IconOf(unsigned icon) {
    switch (icon) {
        case mb::IconError:
            return QMessageBox::Critical;
        case mb::IconQuestion:
            return QMessageBox::Question;
        case mb::IconWarning:
            return QMessageBox::Warning;
        case mb::IconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Swallows ESC in a box that has no cancel answer.
class NoEscape : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

int ShowOnUiThread(WindowHandle ownerHandle, const std::string& text, const std::string& caption,
                   unsigned type) {
    const auto buttons = ButtonsOf(type & mb::ButtonMask);
    const int defaultIndex = DefaultIndex(type, buttons.size());
    if (auto* script = test::MessageBoxScript::Active()) {
        test::MessageBoxCall call;
        call.text = text;
        call.caption = caption;
        call.buttons = type & mb::ButtonMask;
        call.icon = type & mb::IconMask;
        call.defaultResult = buttons[static_cast<std::size_t>(defaultIndex)].result;
        call.owner = ownerHandle;
        return script->Respond(std::move(call));
    }
    const Window* owner = ownerHandle == 0 ? nullptr : Window::FromHandle(ownerHandle);
    // A box with no owner window belongs to the window the operator works in: it stands above it.
    QWidget* parent = owner != nullptr ? owner->Widget() : CurrentOwner();
    // On the heap: a message handled while the box is up may destroy its owner, and the box with it.
    const QPointer<QMessageBox> box =
        new QMessageBox(IconOf(type & mb::IconMask), QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::NoButton, parent);
    // The text is shown as it is: what it names (a file another member named) is never taken for markup.
    box->setTextFormat(Qt::PlainText);
    std::vector<std::pair<QPushButton*, int>> pushed;
    for (const ButtonChoice& choice : buttons)
        pushed.emplace_back(box->addButton(choice.button), choice.result);
    box->setDefaultButton(pushed[static_cast<std::size_t>(defaultIndex)].first);
    const bool cancellable = (type & mb::ButtonMask) != mb::YesNo;
    NoEscape noEscape;
    if (cancellable) {
        box->setEscapeButton(pushed.back().first);
    } else {
        box->installEventFilter(&noEscape);
        box->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    MakeOwnerModal(box.data());
    box->exec();
    int result = 0;
    if (!box.isNull()) {
        const QAbstractButton* clicked = box->clickedButton();
        for (const auto& [button, answer] : pushed) {
            if (button == clicked)
                result = answer;
        }
        // Answered, the box is hidden already: whether it held the input is whether nothing holds it now.
        const InputHandBack handBack(box.data());
        delete box.data();
    }
    if (result != 0)
        return result;
    return cancellable ? (buttons.size() == 1 ? IDOK : IDCANCEL) : IDNO;
}

}  // namespace

int MessageBox(const Window* owner, std::string_view text, std::string_view caption, unsigned type) {
    const WindowHandle ownerHandle = owner != nullptr ? owner->Handle() : 0;
    const std::string t(text);
    const std::string c(caption);
    if (App::IsUiThread() || QCoreApplication::instance() == nullptr)
        return ShowOnUiThread(ownerHandle, t, c, type);
    // A worker's box: the UI thread shows it, the worker waits for the answer.
    int result = IDCANCEL;
    CallOnUiThreadAndWait([&] { result = ShowOnUiThread(ownerHandle, t, c, type); });
    return result;
}

}  // namespace ui
