#pragma once

namespace vardbro {

// The C library's allocator set for a server with many threads that lives
// for months. glibc gives a thread that meets another in malloc an arena of
// its own, up to eight per core; the twenty command workers, the pool and
// the transport threads each end up with one, the memory a command frees in
// one arena is never reused by the others, and pages freed in the middle of
// an arena stay resident. The resident size then grows for as long as the
// load shifts between threads, without a leak.

// At most `arenas` arenas; to be called before any thread starts.
void LimitAllocatorArenas(int arenas);

// Hands the free pages of every arena back to the system (malloc_trim); a
// few milliseconds, during which other threads' allocations wait.
void ReturnFreeMemory();

}  // namespace vardbro
