// The registration editor at one of its grid pages, over the sample terminal of MakeEditorAt with rows that
// give the page something to show: guard destinations, mail addresses, unlock PINs, groups and report
// destinations.
#pragma once

#include <memory>

#include "platform/ui/Dialog.h"

namespace gallery {

class SampleHost;

std::unique_ptr<ui::Dialog> MakeEditorPageSample(SampleHost& host, int pageNumber);

}  // namespace gallery
