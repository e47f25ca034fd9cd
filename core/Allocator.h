#pragma once

// Sets glibc's allocator for this program; call first thing in main, before any thread starts.
//
// - No fast bins: the message list holds a hundred thousand messages as six hundred thousand small items.
//   Freed, they would sit in the fast bins until the next large request merged them all in one go, a pause
//   longer than the freeing itself; without fast bins each block is merged as it is freed (the per-thread
//   cache still serves small requests at once).
// - Two arenas, the main thread's and one for all others: the other threads (the card, the font warm-up)
//   allocate little and seldom, and an arena of their own each holds pages for nothing. One arena for all
//   would have the store's reader, which decodes messages as fast as the main thread builds their rows,
//   and the main thread wait for each other at every allocation.
//
// Elsewhere (another C library) nothing is done.
void tuneAllocator();

// Gives the pages the allocator holds free back to the system. The start builds and drops much more than it
// keeps (pictures decoded, cut and scaled, the font list, the first reads of the data files); what was freed
// stays in the allocator's heaps, counted in the program's memory, until a later request happens to reuse it.
// Call once the start's work is done. Elsewhere (another C library) nothing is done.
void releaseFreedMemory();
