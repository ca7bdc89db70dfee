// What the system counts for this process: its resident memory (the working set on Windows)
// for the download's peak, and the calling thread's CPU time for a frame's.
#pragma once

namespace qlm::bench {

struct ProcessMemory {
    long resident_kib = -1;
    // The highest resident size since the start, or since reset_peak where it can be reset.
    long peak_kib = -1;
};

ProcessMemory process_memory();

// Starts the peak over from the current size; false where the system keeps it for good
// (Windows: the peak then includes everything before, so a figure above it is an upper bound).
bool reset_peak();

// CPU time the calling thread has used, in milliseconds (llvmpipe's threads do the rasterising).
double thread_cpu_ms();

}  // namespace qlm::bench
