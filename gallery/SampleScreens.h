// Gallery screens that take more than one line to make: a frame with its view, a session window over an
// owner.
#pragma once

#include <memory>

#include "platform/ui/Dialog.h"

namespace gallery {

class SampleHost;

// The main window with the main menu, as the program's main window.
std::unique_ptr<ui::Dialog> MakeMainMenu(SampleHost& host);
// The session window over the host's owner, showing a time-setting run of a sample terminal at 40 %, without
// starting a session (nothing is opened); ESC cancels it and the owner destroys it, as in use.
std::unique_ptr<ui::Dialog> MakeCommStatus(SampleHost& host);
// The registration editor on a sample terminal with an access controller and an output expansion device,
// showing the page of `pageNumber`.
std::unique_ptr<ui::Dialog> MakeDeviceEditor(SampleHost& host, int pageNumber);
// The terminal-operation screens over a selected sample terminal: the read/write screen over the mode-2
// terminal on the LAN with its stored address and stamps, the forced start over three guard destinations.
std::unique_ptr<ui::Dialog> MakeRegDataRw(SampleHost& host);
std::unique_ptr<ui::Dialog> MakeForcedStart(SampleHost& host);
std::unique_ptr<ui::Dialog> MakeTimeSet(SampleHost& host);
// The editor at its card page for a sample terminal in the card-ID mode "フェリカ一般" with two customer
// cards.
std::unique_ptr<ui::Dialog> MakeCardPage(SampleHost& host);
// The card search condition dialog for customer cards over the three sample terminals, having searched for
// the holder "山田"; and the notice of a search under way, at terminal 1200 of 4800.
std::unique_ptr<ui::Dialog> MakeCardSearchCond(SampleHost& host);
std::unique_ptr<ui::Dialog> MakeSearchProgress(SampleHost& host);
// The card search dialog over the same terminals, having found 山田　太郎's customer card on two of them; and
// having found a master card covering two tenant groups, the second selected.
std::unique_ptr<ui::Dialog> MakeCardSearch(SampleHost& host);
std::unique_ptr<ui::Dialog> MakeMasterCardSearch(SampleHost& host);

// Registers three sample terminals (modes 0, 0 and 2, with their default records) and makes the first the
// current terminal, as the terminal selection does. Screens of one terminal call this first.
void SelectSampleTerminal(SampleHost& host);

}  // namespace gallery
