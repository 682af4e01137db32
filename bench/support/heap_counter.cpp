/*
 * Replaces the global operator new and delete so that every allocation is counted by its usable
 * size into a live total and a running peak, both atomics shared by all threads. Every form of new
 * goes through CountedAlloc and every delete through CountedFree; the bench_support functions only
 * read or reset these two counters.
 */
#include "bench/support/heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* CountedAlloc(std::size_t n) {
  // A zero-byte request still gets its own block, and the block is counted by its usable size, so
  // the free later subtracts exactly what was added.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) return nullptr;
  const std::size_t size = malloc_usable_size(p);
  const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  // Retries until the peak is at least this thread's live total or another thread has raised it
  // higher.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}

void CountedFree(void* p) {
  if (!p) return;
  g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

namespace bench_support {

std::size_t HeapLiveBytes() { return g_live.load(); }
std::size_t HeapPeakBytes() { return g_peak.load(); }
// Peaks measured after this start from the bytes already live, not from zero.
void ResetHeapPeak() { g_peak.store(g_live.load()); }

}  // namespace bench_support

void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
