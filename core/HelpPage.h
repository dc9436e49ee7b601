// The help pages HELP/<nn>.html beside the program file (ProgramFolder), opened with the desktop's handler.
#pragma once

#include <string>

namespace ui {
class Window;
}

// Screens 2 to 12, 14 to 38 and 99 (the login) have pages; any other number does nothing. A missing page file
// shows "ヘルプファイルがありません"; a page no program could show, a box that names its file.
void OpenHelpPage(const ui::Window* owner, int screen);

// <ProgramFolder>HELP/<nn>.html
std::string HelpPagePath(int screen);
