/*
 * Thin wrappers over glibc's mallopt arena limit and malloc_trim.
 */
#include "util/allocator_upkeep.h"

#include <malloc.h>

namespace vardbro {

void LimitAllocatorArenas(int arenas) { mallopt(M_ARENA_MAX, arenas); }

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace vardbro
