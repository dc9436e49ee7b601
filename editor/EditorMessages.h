// Messages from the registration editor's pages to the editor window, in the application range.
#pragma once

#include "platform/ui/UiTypes.h"

inline constexpr unsigned WM_PAGE_CLOSE = ui::kAppMessageBase + 102;
inline constexpr unsigned WM_GUARD_ADD = ui::kAppMessageBase + 103;
inline constexpr unsigned WM_GUARD_RENAMED = ui::kAppMessageBase + 104;
inline constexpr unsigned WM_GUARD_SAVED = ui::kAppMessageBase + 105;
inline constexpr unsigned WM_GUARD_DELETED = ui::kAppMessageBase + 106;
inline constexpr unsigned WM_INPUTDEV_ADD = ui::kAppMessageBase + 107;
inline constexpr unsigned WM_INPUTDEV_SAVED = ui::kAppMessageBase + 108;
inline constexpr unsigned WM_INPUTDEV_DELETED = ui::kAppMessageBase + 109;
inline constexpr unsigned WM_OUTPUTDEV_ADD = ui::kAppMessageBase + 110;
inline constexpr unsigned WM_OUTPUTDEV_SAVED = ui::kAppMessageBase + 111;
inline constexpr unsigned WM_OUTPUTDEV_DELETED = ui::kAppMessageBase + 112;
inline constexpr unsigned WM_ACCESSCTRL_ADD = ui::kAppMessageBase + 116;
inline constexpr unsigned WM_ACCESSCTRL_SAVED = ui::kAppMessageBase + 117;
inline constexpr unsigned WM_ACCESSCTRL_DELETED = ui::kAppMessageBase + 118;
inline constexpr unsigned WM_TERM_RENAMED = ui::kAppMessageBase + 122;
// wParam 1: the mode moved between the groups {0, 1} and {2, 3} and the terminal's database is made anew for
// the new mode in lParam (the terminal keeps its mode until that has worked); 0: the page saved a change
// within a group.
inline constexpr unsigned WM_MODE_CHANGED = ui::kAppMessageBase + 124;

// Save modes: what the editor selects after a SAVED message rebuilt the nodes.
inline constexpr int kSaveByKey = 0;    // F2: the saved entry's node
inline constexpr int kSaveOnClose = 1;  // ESC or an add command; the device configuration's own save
inline constexpr int kSaveOnLeave = 2;  // the tree's leave check: nothing, the chosen node follows
