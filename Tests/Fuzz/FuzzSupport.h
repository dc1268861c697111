#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a crash to libFuzzer: it stops, keeps the input and fails the run.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)
