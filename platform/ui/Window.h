// A window of the program: a wrapper around one Qt widget that gives it what the screens expect of a window —
// posted and sent messages with a number and two arguments, timers, enable/show/text/focus, child controls by
// ID, command notifications from those controls and the key pre-translation hook.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/GridEvent.h"
#include "platform/ui/Payload.h"
#include "platform/ui/UiTypes.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Control;

// A key-down as the pre-translation hooks see it, before the focused control gets it.
struct KeyMessage {
    Key key = Key::Other;
    int qtKey = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    QWidget* focus = nullptr;  // the widget the key goes to
    int focusId = 0;           // control ID of the focused control, 0 when it is not a control with an ID
};

class Window {
  public:
    using MessageHandler = std::function<LResult(WParam, LParam)>;
    using CommandHandler = std::function<void()>;

    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The widget while the window exists.
    QWidget* Widget() const { return widget_.data(); }
    bool IsWindow() const { return !widget_.isNull(); }
    WindowHandle Handle() const { return handle_; }
    static Window* FromHandle(WindowHandle handle);  // UI thread
    static Window* FromWidget(const QWidget* widget);
    // The window wrapping the widget or the nearest of its parents that has one.
    static Window* FromWidgetOrParent(const QWidget* widget);

    // Messages. PostMessage queues and returns at once (any thread may post, see also ui::PostMessage);
    // SendMessage calls the handler before it returns. Posted messages arrive in the order they were posted,
    // also while a modal dialog runs its own loop.
    bool PostMessage(unsigned message, WParam wParam = 0, LParam lParam = 0) const;
    LResult SendMessage(unsigned message, WParam wParam = 0, LParam lParam = 0);
    void MapMessage(unsigned message, MessageHandler handler);
    virtual LResult OnMessage(unsigned message, WParam wParam, LParam lParam);

    // Messages with an owned payload of type T: the handler owns it from then on. A payload of another type,
    // or for a message nobody mapped, is freed unread. Post with ui::PostMessage(handle, message, wParam,
    // std::make_unique<T>(...)) from any thread.
    using PayloadHandler = std::function<void(WParam, std::unique_ptr<Payload>)>;
    template <class T>
    void MapPayloadMessage(unsigned message, std::function<void(WParam, std::unique_ptr<T>)> handler) {
        MapPayload(message, [handler = std::move(handler)](WParam wParam, std::unique_ptr<Payload> payload) {
            if (auto value = TakePayload<T>(payload))
                handler(wParam, std::move(value));
        });
    }
    template <class T>
    bool PostMessage(unsigned message, WParam wParam, std::unique_ptr<T> payload) const {
        return PostMessage(message, wParam, MakePayload(std::move(payload)));
    }
    bool PostMessage(unsigned message, WParam wParam, std::unique_ptr<Payload> payload) const;
    virtual void OnPayloadMessage(unsigned message, WParam wParam, std::unique_ptr<Payload> payload);

    // Timers of this window; setting an ID again restarts it with the new period.
    bool SetTimer(unsigned id, unsigned milliseconds);
    bool KillTimer(unsigned id);
    virtual void OnTimer(unsigned /*id*/) {}

    // State.
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    // Restores a minimised window, shows it and makes it the active one, above the other windows.
    void BringWindowToTop();
    virtual void SetWindowText(std::string_view text);
    virtual std::string GetWindowText() const;
    void SetFocus();
    bool HasFocus() const;
    static Window* GetFocus();
    void SetFont(const FontDesc& font);
    void MoveWindow(const Rect& rect);  // in the parent's client coordinates
    Rect GetWindowRect() const;         // in the parent's client coordinates
    Rect GetClientRect() const;
    Rect MapRectTo(const Rect& rect, const Window& other) const;  // from this window's client coordinates
    void RedrawWindow();
    virtual void DestroyWindow();

    // Child controls by ID.
    Control* GetDlgItem(int id) const;
    void SetDlgItemText(int id, std::string_view text);
    std::string GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    void GotoDlgCtrl(int id);
    void RegisterControl(int id, Control* control);
    void UnregisterControl(int id, const Control* control);
    const std::map<int, Control*>& Controls() const { return controls_; }

    // Commands from the child controls.
    void MapCommand(int id, Notify code, CommandHandler handler);
    virtual void OnCommand(int id, Notify code);
    // The control IDs that have a command or grid handler mapped (checked against the template).
    std::vector<int> MappedControlIds() const;

    // Events of the grids among the child controls, mapped on the window like its commands: the handler
    // stays when the grid is made again and may be mapped before the grid exists.
    void MapGridEvent(int id, GridEvent event, GridHandler handler);
    virtual void OnGridEvent(int id, GridEvent event, GridEventArgs& args);

    // True while a FillGuard of this window is alive: change notifications are then not handled.
    bool IsFilling() const { return filling_ > 0; }

    // Key-downs bound for this window or one of its children, innermost window first; true consumes the key.
    virtual bool PreTranslateMessage(const KeyMessage& /*message*/) { return false; }
    // Called before the window is shown or hidden by ShowWindow (and by a dialog when it appears).
    virtual void OnShowWindow(bool /*show*/) {}

  protected:
    // This object becomes the wrapper of the widget (it does not own it unless OwnWidget is called).
    void AttachWidget(QWidget* widget);
    void DetachWidget();
    // The window deletes the widget when it is destroyed.
    void OwnWidget(bool own) { ownsWidget_ = own; }
    virtual void OnWidgetDestroyed() {}

  private:
    void MapPayload(unsigned message, PayloadHandler handler);
    class Target;
    friend class Target;
    friend class FillGuard;
    void DispatchTimer(int qtTimerId);
    void ReleaseTarget();

    QPointer<QWidget> widget_;
    bool ownsWidget_ = false;
    WindowHandle handle_ = 0;
    Target* target_ = nullptr;
    std::map<unsigned, MessageHandler> messageMap_;
    std::map<unsigned, PayloadHandler> payloadMap_;
    std::map<std::pair<int, Notify>, CommandHandler> commandMap_;
    std::map<std::pair<int, GridEvent>, GridHandler> gridMap_;
    int filling_ = 0;
    std::map<unsigned, int> timers_;  // our timer ID -> Qt timer ID
    std::map<int, Control*> controls_;
    QMetaObject::Connection destroyedConnection_;
};

// Posts to a window by its handle from any thread; false when the window no longer exists.
bool PostMessage(WindowHandle window, unsigned message, WParam wParam = 0, LParam lParam = 0);
// Posts a message with an owned payload; false (and the payload freed) when the window no longer exists.
bool PostPayloadMessage(WindowHandle window, unsigned message, WParam wParam,
                        std::unique_ptr<Payload> payload);
template <class T>
bool PostMessage(WindowHandle window, unsigned message, WParam wParam, std::unique_ptr<T> payload) {
    return PostPayloadMessage(window, message, wParam, MakePayload(std::move(payload)));
}
// Sends to a window by its handle; from another thread the caller waits until the UI thread has handled it.
LResult SendMessage(WindowHandle window, unsigned message, WParam wParam = 0, LParam lParam = 0);

}  // namespace ui
