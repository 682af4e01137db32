// Peak heap measurement for benchmarks: linking heap_counter.cpp replaces
// the global operator new and delete with versions that count the bytes in
// use and their peak.
#pragma once

#include <cstddef>

namespace bench_support {

// Bytes allocated through operator new and not yet freed.
std::size_t HeapLiveBytes();
// The most bytes in use at once since the last ResetHeapPeak.
std::size_t HeapPeakBytes();
// Starts a new peak from the bytes in use now.
void ResetHeapPeak();

}  // namespace bench_support
