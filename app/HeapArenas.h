#pragma once

#include <cstdlib>

#include <malloc.h>

// Every check of a watched thread runs on a thread of its own, and glibc gives
// threads heaps of their own (up to eight per core), each keeping what was
// freed in it: over hours of checks the process grew by a quarter while the
// memory in use stayed flat. Two heaps keep it level at no measurable cost
// (bench/soak). MALLOC_ARENA_MAX in the environment still decides. Call before
// any thread starts.
inline void LimitHeapArenas()
{
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
}
