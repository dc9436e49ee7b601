// AddressSanitizer's default for the fuzz targets whose runs make many small allocations (the SQLite
// statements of an import, the lines of a settings file): a quarantine of one megabyte instead of 256.
// A large quarantine spreads every run over fresh memory, and the page faults and cache misses cost most of
// its time; a use after free is still found while the freed block has not been handed out again.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=1";
}
