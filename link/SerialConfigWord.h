// Decoding of the packed serial configuration word into line settings.
#pragma once

#include "link/Ers.h"
#include "platform/serial/LineSettings.h"

// Changes every group of `settings` whose field in `word` is not 0; values the system never uses leave the
// group unchanged. False when the word asks for something the line cannot do (4 data bits).
bool ApplySerialConfigWord(SerialConfigWord word, serial::LineSettings& settings);
