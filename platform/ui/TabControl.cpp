/*
 * Adapts a QTabWidget to the tab-control calls. Each method casts the control's widget and returns
 * a neutral value (-1, 0 or an empty rect) when it is not a tab widget. Wire turns the widget's
 * currentChanged signal into a SelChange notification. InsertItem, DeleteAllItems and SetCurSel
 * block the widget's signals, so their changes notify nothing; SetCurFocus leaves the signal on.
 */
#include "platform/ui/TabControl.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

namespace ui {

namespace {
QTabWidget* TabsOf(QWidget* widget) {
    return qobject_cast<QTabWidget*>(widget);
}
}  // namespace

bool TabControl::Accepts(const QWidget* widget) const {
    return qobject_cast<const QTabWidget*>(widget) != nullptr;
}

void TabControl::Wire(QWidget* widget) {
    auto* tabs = TabsOf(widget);
    // The wrapper is looked up each time the signal fires rather than captured. If Current finds
    // none, the change notifies nothing.
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int) {
        if (auto* current = Current<TabControl>(tabs))
            current->Notify(ui::Notify::SelChange);
    });
}

int TabControl::InsertItem(int index, std::string_view text) {
    QTabWidget* tabs = TabsOf(Widget());
    if (tabs == nullptr)
        return -1;
    // Inserting the first tab makes it current, which would emit currentChanged and so SelChange;
    // blocking keeps program inserts silent.
    const QSignalBlocker block(tabs);
    // The pages of the tab widget stay empty: the screen's own child dialogs lie over the display area.
    auto* page = new QWidget;
    // A negative index appends: with 3 tabs, -1 becomes 3. The returned value is the index the tab
    // actually got.
    return tabs->insertTab(index < 0 ? tabs->count() : index, page,
                           QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TabControl::DeleteAllItems() {
    QTabWidget* tabs = TabsOf(Widget());
    if (tabs == nullptr)
        return;
    const QSignalBlocker block(tabs);
    // Always taking tab 0 until none are left. removeTab leaves the page alive, so each page is
    // deleted by hand after it is removed.
    while (tabs->count() > 0) {
        QWidget* page = tabs->widget(0);
        tabs->removeTab(0);
        delete page;
    }
}

int TabControl::GetItemCount() const {
    const QTabWidget* tabs = TabsOf(Widget());
    return tabs == nullptr ? 0 : tabs->count();
}

int TabControl::GetCurSel() const {
    const QTabWidget* tabs = TabsOf(Widget());
    return tabs == nullptr ? -1 : tabs->currentIndex();
}

int TabControl::SetCurSel(int index) {
    QTabWidget* tabs = TabsOf(Widget());
    if (tabs == nullptr || index < 0 || index >= tabs->count())
        return -1;
    const QSignalBlocker block(tabs);
    // The index current before the change is returned so the caller can restore it. Blocked
    // signals mean no SelChange is sent.
    const int previous = tabs->currentIndex();
    tabs->setCurrentIndex(index);
    return previous;
}

void TabControl::SetCurFocus(int index) {
    QTabWidget* tabs = TabsOf(Widget());
    // Selecting the tab that is already current returns early, so it notifies nothing.
    if (tabs == nullptr || index < 0 || index >= tabs->count() || index == tabs->currentIndex())
        return;
    tabs->setCurrentIndex(index);  // currentChanged: SelChange
}

Rect TabControl::GetDisplayRect() const {
    const QTabWidget* tabs = TabsOf(Widget());
    if (tabs == nullptr)
        return {};
    const QRect g = tabs->geometry();
    // Computed from the tab row's height, so that it holds before the tab control was ever laid out or shown.
    const int bar = tabs->tabBar()->sizeHint().height();
    constexpr int kFrame = 2;
    // Rect is {left, top, right, bottom}, with right and bottom one past the edge. Example:
    // geometry at (10,20) of 300x200 with a 24-pixel tab row gives {12, 46, 308, 218}.
    return {g.left() + kFrame, g.top() + bar + kFrame, g.left() + g.width() - kFrame,
            g.top() + g.height() - kFrame};
}

}  // namespace ui
