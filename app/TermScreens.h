// The screens of other folders that the per-terminal menu and the terminal selection open. Those folders sit
// beside app/, not below it, so the program plugs each screen in at start-up (app/PlugScreens.cpp):
//
//     SetTermScreen(TermScreen::RegEditor, [](ui::Window&) { CRegEditorDlg dlg; dlg.DoModal(); });
//
// The opener constructs the screen on its stack with no parent, runs it modally and returns when it has
// closed; `caller` is the window that opened it (the menu hands itself to the read/write screen, which posts
// WM_MENU_REFRESH to it). A screen that is not plugged in opens nothing.
#pragma once

#include <functional>

#include "platform/ui/Window.h"

enum class TermScreen {
    RegEditor,       // 164 registration editor (menu F2)
    RegReadWrite,    // 141 registration read/write (menu F3)
    ForcedStart,     // 144 forced start/release (menu F4)
    ControlOutput,   // 146 control output (menu F5)
    SensorBlock,     // 152 sensor block (menu F6)
    AlarmHistory,    // 158 alarm history (menu F7)
    ErrorLog,        // 228 error log (menu F8)
    TimeSet,         // 143 clock setting (menu F9)
    CardSearch,      // 210 card search (menu F11)
    PrintTerminals,  // 227 terminal print (terminal selection F9)
    Count,
};

using TermScreenOpener = std::function<void(ui::Window& caller)>;

// Plugs a screen in (an empty opener takes it out again).
void SetTermScreen(TermScreen screen, TermScreenOpener open);
// Runs the screen; false when none is plugged in.
bool OpenTermScreen(TermScreen screen, ui::Window& caller);
