// Qt keeps allocations for the life of the process (fonts, the platform plugin); leak reports of them would
// drown real findings, so this test program runs without the leak check.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
