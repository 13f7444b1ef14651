#pragma once

namespace platform {

/// Keeps large freed blocks for reuse. Plugins build big buffers (file
/// reads, Base64 text) on worker threads; with glibc's defaults each thread
/// gets its own arena, and freed blocks above the dynamic mmap threshold go
/// back to the kernel, so every later read of that size faults its pages in
/// again (an order of magnitude slower for a 20 MB read). One arena, blocks
/// up to 64 MiB kept in the heap, and trimming only past 256 MiB.
/// Call it first thing in main, before any thread allocates.
void tuneAllocatorForLargeBuffers();

} // namespace platform
