// On the scripted line no time passes: the waits the code under test makes between the steps of an exchange
// (a reader's pause after a reply, the session's pause before a frame) return at once, so that a run costs
// what its work costs. Linked only into fuzz targets that script a line.
#include <time.h>

extern "C" int nanosleep(const struct timespec*, struct timespec* remaining) {
    if (remaining != nullptr) {
        remaining->tv_sec = 0;
        remaining->tv_nsec = 0;
    }
    return 0;
}
