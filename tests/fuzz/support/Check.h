// A property that does not hold is a finding: it stops the fuzzer with the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Marks a helper of a harness that is left out of the coverage: its branches say nothing of the code under
// test, and one run over every byte of a large input would cost most of the time of an execution.
#define FUZZ_HARNESS __attribute__((no_sanitize("coverage")))
