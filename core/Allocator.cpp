/*
 * Applies glibc allocator settings (fast bins off, two arenas) and trims freed heap pages;
 * elsewhere these do nothing.
 */
#include "Allocator.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
    mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
