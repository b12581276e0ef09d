#pragma once

// How the program keeps malloc from holding memory it no longer uses (glibc).

// Caps malloc's arenas: glibc gives each new thread a heap of its own, and each of the pool's
// threads keeps pages there that its short tasks left behind, megabytes in all. Past the cap the
// threads share heaps. Call first in main, before any thread starts.
void limitMallocArenas();

// The number of arenas limitMallocArenas allows. Enough for the threads of a start: a thread that
// shares the UI thread's heap makes its allocations wait on that heap's lock (5–10 ms at a start
// with four). Freed memory goes back anyway (releaseFreedMemorySoon): about 1 MB more after a
// version check.
inline constexpr int mallocArenaLimit = 16;

// Keeps every block of at least largeBlockBytes in a mapping of its own, handed back to the
// system when freed. glibc otherwise raises that size each time such a block is freed, and the
// next large buffers (frame images, file contents, JSON texts) land inside the heaps instead,
// where the small blocks around them keep their pages resident: 3–5 MB more after a version
// check of 1,000 mods. Call first in main, beside limitMallocArenas.
void keepLargeBlocksMapped();

// Ordinary buffers stay in the heaps (no system call each); frame images and whole files do not.
inline constexpr int largeBlockBytes = 1024 * 1024;

// A start's UI thread allocates some 10 MB (the widgets, and the lists of a thousand mods), and
// each new page of heap costs it a page fault: about 2,000 of them. Reserves that much heap in one
// step, for prefaultStartHeap. Call first in main, after keepLargeBlocksMapped.
void reserveStartHeap();

// The heap reserveStartHeap asks for.
inline constexpr int startHeapBytes = 12 * 1024 * 1024;

// Faults the reserved heap in, for a worker thread to call while the UI thread works. Nothing is
// written to it, so the UI thread may allocate from those pages meanwhile. A fork write-protects
// every page again: call it after what forks at a start (see halyxMain).
void prefaultStartHeap();

// Back to the ordinary heap growth: the unused part of the reserve goes back as blocks are freed.
void endStartHeap();

// Hands the pages that freed memory leaves inside malloc's heaps back to the system, on a worker
// thread, a moment after the last call: a burst of work (a version check, a full scan) leaves its
// freed memory resident otherwise. Calls close together make one release; any thread may call.
void releaseFreedMemorySoon();

// The releases run so far, and whether one is still to come.
int freedMemoryReleases();
bool freedMemoryReleasePending();
