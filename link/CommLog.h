// COMM/COMM.LOG: one line per frame sent or received, written while [LOG] Log is on.
#pragma once

#include <cstdint>
#include <string>

// received 0: the frame in CommLink.txBuf was just sent; 1: the frame in CommLink.rxBuf was just received.
void WriteCommLog(int received);

// The line of one frame without the time stamp and line end, as UTF-8: direction, line, hexadecimal column.
// Every secret the frame carries is masked, each of its bytes "**": the access code of a sent frame's
// identification area, and the PINs and passwords of the registration record an XWCD or XRCD frame carries.
std::string CommLogBody(bool received, bool modem, const std::uint8_t* frame, int length);
