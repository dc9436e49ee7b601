// The registration editor over a sample terminal, opened at the node of one page, as the operator reaches it.
#pragma once

#include <memory>

#include "platform/ui/Dialog.h"

namespace gallery {

class SampleHost;

// A registered sample terminal of `mode` (its database with the default records, selected as the current
// terminal) and the editor over it, which selects the node of `pageNumber` when it opens. ESC on the page
// closes the editor.
std::unique_ptr<ui::Dialog> MakeEditorAt(SampleHost& host, int mode, int pageNumber);

}  // namespace gallery
