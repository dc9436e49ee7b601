/*
 * Wraps a QWidget in a Window that any thread can address by a numeric handle. AttachWidget
 * registers the wrapper under its widget and creates a handle and a Target object. PostMessage
 * from any thread finds the target under handleMutex and posts a MessageEvent. Target::event
 * passes it to OnMessage or OnPayloadMessage, and Target also receives the timers that SetTimer
 * starts. Messages, payloads, commands and grid events are dispatched through maps filled by the
 * Map calls. DetachWidget, destruction of the widget and the destructor each release the target,
 * after which posts to the old handle fail.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Control.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Modality.h"
#include "platform/ui/UiThreadCalls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ui {

namespace {

// registerEventType hands out a type number that no other registration gets.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A posted message; its payload, if any, goes with the event (Qt deletes the events of a target that is
// deleted, and with them the payloads nobody took).
class MessageEvent : public QEvent {
  public:
    MessageEvent(unsigned message, WParam wParam, LParam lParam, std::unique_ptr<Payload> payload = nullptr)
        : QEvent(kMessageEvent),
          message(message),
          wParam(wParam),
          lParam(lParam),
          payload(std::move(payload)) {}
    const unsigned message;
    const WParam wParam;
    const LParam lParam;
    std::unique_ptr<Payload> payload;
};

// The counter is atomic and starts at 1, so 0 stays "no window". Incrementing means no handle is
// ever reused.
std::atomic<WindowHandle> nextHandle{1};

// Handles reach the UI thread's message targets from any thread; the lock keeps a target alive while a
// message is being queued for it.
std::mutex handleMutex;
// Both maps are read and written only under handleMutex. This one is what posting threads use to
// find a target.
std::unordered_map<WindowHandle, QObject*> handleTargets;
std::unordered_map<WindowHandle, Window*> handleWindows;  // UI thread only

// Widget -> the wrappers attached to it, the last one current (a screen's member control attached over the
// control its template made).
std::unordered_map<const QWidget*, std::vector<Window*>>& WidgetWrappers() {
    // A function-local static, built on first use.
    static std::unordered_map<const QWidget*, std::vector<Window*>> map;
    return map;
}

void ForgetWrapper(const QWidget* widget, Window* wrapper) {
    auto& map = WidgetWrappers();
    const auto it = map.find(widget);
    if (it == map.end())
        return;
    // Only this wrapper is removed; other wrappers on the same widget remain. The widget's entry
    // goes with its last wrapper.
    std::erase(it->second, wrapper);
    if (it->second.empty())
        map.erase(it);
}

}  // namespace

// Receives the window's posted messages and timers on the UI thread.
class Window::Target : public QObject {
  public:
    explicit Target(Window* owner) : owner_(owner) {}
    // After Orphan, the target drops the messages and timers that still arrive.
    void Orphan() { owner_ = nullptr; }

  protected:
    bool event(QEvent* e) override {
        if (e->type() == kMessageEvent) {
            if (owner_ != nullptr) {
                auto* m = static_cast<MessageEvent*>(e);
                // Whether a payload is present picks the handler. Payload messages carry no
                // lParam.
                if (m->payload != nullptr) {
                    owner_->OnPayloadMessage(m->message, m->wParam, std::move(m->payload));
                } else {
                    owner_->OnMessage(m->message, m->wParam, m->lParam);
                }
            }
            // The event is consumed even when orphaned, and an untaken payload is destroyed with
            // the event.
            return true;
        }
        return QObject::event(e);
    }
    void timerEvent(QTimerEvent* e) override {
        if (owner_ == nullptr)
            return;
        // The Qt timer id is translated back into the window's own id.
        owner_->DispatchTimer(e->timerId());
    }

  private:
    Window* owner_;
};

Window::Window() = default;

Window::~Window() {
    if (!widget_.isNull()) {
        // Disconnected first, so the destroyed handler cannot run on a wrapper that is being
        // destructed.
        QObject::disconnect(destroyedConnection_);
        QWidget* w = widget_.data();
        DetachWidget();
        // Only an owned widget is deleted; a widget that was merely attached stays with its owner.
        if (ownsWidget_)
            delete w;
    }
    ReleaseTarget();
}

Window* Window::FromHandle(WindowHandle handle) {
    const std::lock_guard lock(handleMutex);
    // The lock covers only the lookup, not the use of the returned window.
    const auto it = handleWindows.find(handle);
    return it == handleWindows.end() ? nullptr : it->second;
}

Window* Window::FromWidget(const QWidget* widget) {
    const auto& map = WidgetWrappers();
    const auto it = map.find(widget);
    // The wrapper attached last is the current one.
    return it == map.end() || it->second.empty() ? nullptr : it->second.back();
}

Window* Window::FromWidgetOrParent(const QWidget* widget) {
    // Walks up the parent chain and returns the first widget that has a wrapper.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (Window* found = FromWidget(w))
            return found;
    }
    return nullptr;
}

void Window::AttachWidget(QWidget* widget) {
    // Re-attaching detaches first, so each attach gets a new handle and a new target.
    if (!widget_.isNull())
        DetachWidget();
    widget_ = widget;
    WidgetWrappers()[widget].push_back(this);
    // Posts to the previous handle now fail instead of reaching this window.
    handle_ = nextHandle++;
    target_ = new Target(this);
    {
        const std::lock_guard lock(handleMutex);
        handleTargets[handle_] = target_;
        handleWindows[handle_] = this;
    }
    destroyedConnection_ = QObject::connect(widget, &QObject::destroyed, target_, [this, widget] {
        // The widget went with its parent: a window destroyed by its parent is gone.
        ForgetWrapper(widget, this);
        widget_ = nullptr;
        ReleaseTarget();
        // The hook runs after the wrapper has forgotten its widget, handle and timers.
        OnWidgetDestroyed();
    });
}

void Window::DetachWidget() {
    // The same release as on destruction of the widget, but the widget is not deleted and
    // OnWidgetDestroyed is not called.
    if (widget_.isNull())
        return;
    QObject::disconnect(destroyedConnection_);
    ForgetWrapper(widget_.data(), this);
    widget_ = nullptr;
    ReleaseTarget();
}

void Window::ReleaseTarget() {
    if (target_ == nullptr)
        return;
    {
        const std::lock_guard lock(handleMutex);
        // Once erased, posting to this handle returns false. Events already queued reach the
        // orphaned target and are dropped.
        handleTargets.erase(handle_);
        handleWindows.erase(handle_);
    }
    // Timers are killed while the target still exists.
    for (const auto& [id, qtId] : timers_)
        target_->killTimer(qtId);
    timers_.clear();
    target_->Orphan();
    // A handler of this window may be running right now (a session destroyed from its own timer): Qt deletes
    // the target once the stack has unwound; an orphaned target ignores what still arrives.
    target_->deleteLater();
    target_ = nullptr;
    handle_ = 0;
}

bool Window::PostMessage(unsigned message, WParam wParam, LParam lParam) const {
    // After release handle_ is 0, which is never registered, so the post fails.
    return ui::PostMessage(handle_, message, wParam, lParam);
}

LResult Window::SendMessage(unsigned message, WParam wParam, LParam lParam) {
    // Runs the handler at once on the calling thread, with no handle lookup.
    return OnMessage(message, wParam, lParam);
}

void Window::MapMessage(unsigned message, MessageHandler handler) {
    messageMap_[message] = std::move(handler);
}

LResult Window::OnMessage(unsigned message, WParam wParam, LParam lParam) {
    const auto it = messageMap_.find(message);
    // An unmapped message yields 0.
    if (it == messageMap_.end())
        return 0;
    // Copy: the handler may replace its own entry.
    const MessageHandler handler = it->second;
    return handler(wParam, lParam);
}

bool Window::SetTimer(unsigned id, unsigned milliseconds) {
    if (target_ == nullptr)
        return false;
    // Restarting an id kills its old Qt timer first, so each id maps to a single Qt timer.
    KillTimer(id);
    const int qtId = target_->startTimer(static_cast<int>(milliseconds), Qt::PreciseTimer);
    // startTimer returns 0 when the timer could not be started.
    if (qtId == 0)
        return false;
    timers_[id] = qtId;
    return true;
}

bool Window::KillTimer(unsigned id) {
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    if (target_ != nullptr)
        target_->killTimer(it->second);
    timers_.erase(it);
    return true;
}

void Window::DispatchTimer(int qtTimerId) {
    // A linear search. A Qt timer killed after it fired but before dispatch is no longer in the
    // map and is ignored.
    for (const auto& [id, qtId] : timers_) {
        if (qtId == qtTimerId) {
            OnTimer(id);
            return;
        }
    }
}

void Window::EnableWindow(bool enable) {
    if (!widget_)
        return;
    widget_->setEnabled(enable);
    if (!enable)
        KeepOwnedWindowsEnabled(widget_);
}

bool Window::IsWindowEnabled() const {
    // WA_ForceDisabled is set only by setEnabled(false) on this widget itself, so a window
    // disabled only through a disabled parent still counts as enabled.
    return widget_ && !widget_->testAttribute(Qt::WA_ForceDisabled);
}

void Window::ShowWindow(bool show) {
    if (!widget_)
        return;
    // isHidden reflects explicit hiding only, so OnShowWindow runs just for a real change of this
    // widget's own state.
    if (widget_->isHidden() == !show)
        return;
    OnShowWindow(show);
    // OnShowWindow may have destroyed the window, and the guarded pointer is then null.
    if (!widget_)
        return;
    widget_->setVisible(show);
    // A window of its own comes up in front of its owner and takes the input.
    if (show && widget_->isWindow())
        Activate(widget_);
}

void Window::BringWindowToTop() {
    if (!widget_)
        return;
    ShowWindow(true);
    // Clears the minimized flag but keeps the other state flags, such as maximized.
    widget_->setWindowState((widget_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    Activate(widget_);
}

bool Window::IsWindowVisible() const {
    return widget_ && widget_->isVisible();
}

void Window::SetWindowText(std::string_view text) {
    if (widget_)
        widget_->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string Window::GetWindowText() const {
    return widget_ ? widget_->windowTitle().toStdString() : std::string();
}

void Window::SetFocus() {
    if (!widget_)
        return;
    // A widget with a focus proxy gives the focus to that proxy.
    QWidget* w = widget_->focusProxy() != nullptr ? widget_->focusProxy() : widget_.data();
    w->setFocus(Qt::OtherFocusReason);
}

bool Window::HasFocus() const {
    if (!widget_)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    // The focused widget must be this widget or inside it, and its nearest wrapper must be this
    // one. A focused child control with its own wrapper therefore does not count.
    return focus != nullptr && (focus == widget_ || widget_->isAncestorOf(focus)) &&
           FromWidgetOrParent(focus) == this;
}

Window* Window::GetFocus() {
    const QWidget* focus = QApplication::focusWidget();
    // Gives the nearest wrapped ancestor of the focus widget, which may be a dialog rather than
    // the control itself.
    return focus == nullptr ? nullptr : FromWidgetOrParent(focus);
}

void Window::SetFont(const FontDesc& font) {
    if (widget_)
        widget_->setFont(MakeFont(font));
}

void Window::MoveWindow(const Rect& rect) {
    if (widget_)
        widget_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

Rect Window::GetWindowRect() const {
    if (!widget_)
        return {};
    const QRect g = widget_->geometry();
    // Right and bottom are one past the edge: geometry at (10,20) of 100x50 gives {10, 20, 110,
    // 70}.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Rect Window::GetClientRect() const {
    if (!widget_)
        return {};
    // Client coordinates start at 0,0 and span the widget's own size.
    return {0, 0, widget_->width(), widget_->height()};
}

Rect Window::MapRectTo(const Rect& rect, const Window& other) const {
    if (!widget_ || !other.widget_)
        return rect;
    // Only the top-left corner is mapped, through the top-level window's coordinates; the size is
    // kept.
    const QPoint topLeft = widget_->mapTo(widget_->window(), QPoint(rect.left, rect.top));
    const QPoint inOther = other.widget_->mapFrom(other.widget_->window(), topLeft);
    return {inOther.x(), inOther.y(), inOther.x() + rect.Width(), inOther.y() + rect.Height()};
}

void Window::RedrawWindow() {
    if (widget_)
        widget_->update();
}

void Window::DestroyWindow() {
    if (widget_.isNull())
        return;
    QWidget* w = widget_.data();
    DetachWidget();
    // Same order as the destructor: detach first, then delete only an owned widget.
    if (ownsWidget_)
        delete w;
}

Control* Window::GetDlgItem(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void Window::SetDlgItemText(int id, std::string_view text) {
    if (Control* c = GetDlgItem(id))
        c->SetWindowText(text);
}

std::string Window::GetDlgItemText(int id) const {
    const Control* c = GetDlgItem(id);
    return c == nullptr ? std::string() : c->GetWindowText();
}

void Window::EnableDlgItem(int id, bool enable) {
    if (Control* c = GetDlgItem(id))
        c->EnableWindow(enable);
}

void Window::GotoDlgCtrl(int id) {
    if (Control* c = GetDlgItem(id))
        c->SetFocus();
}

void Window::RegisterControl(int id, Control* control) {
    // One control per id; registering again under the same id replaces the previous control.
    controls_[id] = control;
}

void Window::UnregisterControl(int id, const Control* control) {
    const auto it = controls_.find(id);
    // The entry is erased only if it still names this control, so a replaced control cannot
    // unregister its successor.
    if (it != controls_.end() && it->second == control)
        controls_.erase(it);
}

void Window::MapCommand(int id, Notify code, CommandHandler handler) {
    // One handler per pair of id and notification; mapping again replaces it.
    commandMap_[{id, code}] = std::move(handler);
}

void Window::OnCommand(int id, Notify code) {
    const auto it = commandMap_.find({id, code});
    if (it == commandMap_.end())
        return;
    // A copy is called so that the handler may remap its own entry.
    const CommandHandler handler = it->second;
    handler();
}

std::vector<int> Window::MappedControlIds() const {
    std::vector<int> ids;
    // An id appears once per mapped notification or grid event, so it can repeat in the result.
    for (const auto& [key, handler] : commandMap_)
        ids.push_back(key.first);
    for (const auto& [key, handler] : gridMap_)
        ids.push_back(key.first);
    return ids;
}

void Window::MapGridEvent(int id, GridEvent event, GridHandler handler) {
    gridMap_[{id, event}] = std::move(handler);
}

void Window::OnGridEvent(int id, GridEvent event, GridEventArgs& args) {
    const auto it = gridMap_.find({id, event});
    if (it == gridMap_.end())
        return;
    const GridHandler handler = it->second;
    handler(args);
}

bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    // The lock is held across the post, so the target cannot be released between the lookup and
    // the post.
    const std::lock_guard lock(handleMutex);
    const auto it = handleTargets.find(window);
    if (it == handleTargets.end())
        return false;
    // Qt owns the posted event and deletes it once it is delivered.
    QCoreApplication::postEvent(it->second, new MessageEvent(message, wParam, lParam));
    return true;
}

bool PostPayloadMessage(WindowHandle window, unsigned message, WParam wParam,
                        std::unique_ptr<Payload> payload) {
    const std::lock_guard lock(handleMutex);
    const auto it = handleTargets.find(window);
    if (it == handleTargets.end())
        return false;  // the payload goes here
    QCoreApplication::postEvent(it->second, new MessageEvent(message, wParam, 0, std::move(payload)));
    return true;
}

bool Window::PostMessage(unsigned message, WParam wParam, std::unique_ptr<Payload> payload) const {
    // After release handle_ is 0, the post fails and the payload is destroyed.
    return PostPayloadMessage(handle_, message, wParam, std::move(payload));
}

void Window::OnPayloadMessage(unsigned message, WParam wParam, std::unique_ptr<Payload> payload) {
    const auto it = payloadMap_.find(message);
    if (it == payloadMap_.end())
        return;
    const PayloadHandler handler = it->second;
    // The handler takes ownership of the payload.
    handler(wParam, std::move(payload));
}

void Window::MapPayload(unsigned message, PayloadHandler handler) {
    payloadMap_[message] = std::move(handler);
}

LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    {
        const std::lock_guard lock(handleMutex);
        // A handle that is unknown now returns 0 without queuing anything.
        if (handleTargets.find(window) == handleTargets.end())
            return 0;
    }
    // The window is looked up again by its handle where the call runs: from a worker it may be destroyed
    // before the UI thread gets to the call, so the call is queued on the application object, which outlives
    // every window, never on the window's own objects.
    const auto call = [window, message, wParam, lParam] {
        Window* w = Window::FromHandle(window);
        return w == nullptr ? LResult{0} : w->OnMessage(message, wParam, lParam);
    };
    LResult result = 0;
    // Capturing by reference is sound because the caller blocks until the call has run; on the UI
    // thread it runs inline.
    CallOnUiThreadAndWait([&result, &call] { result = call(); });
    return result;
}

}  // namespace ui
