// The program's screens of other folders, plugged into the per-terminal menu and the terminal selection
// (app/TermScreens.h). One line per screen in PlugScreens.cpp; the program calls this once at start.
#pragma once

void PlugInTermScreens();
