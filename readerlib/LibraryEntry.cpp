// The shared library's own set-up and tear-down. Only the port objects are made here: no thread is started
// and no device is touched while the library loads.
#include "readerlib/Library.h"

__attribute__((constructor)) static void QuorilAttach() {
    quoril::LibraryAttach();
}

__attribute__((destructor)) static void QuorilDetach() {
    quoril::LibraryDetach();
}
