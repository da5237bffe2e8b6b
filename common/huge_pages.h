// Large buffers backed by 2 MiB pages. Filling a fresh buffer of tens of
// megabytes faults it in 4 KiB at a time, and on a virtual machine those
// faults took longer than decoding a photo or parsing a mesh into it.
#pragma once

#include <cstddef>

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes)
// with huge pages when they are first touched. Only advice: where the kernel
// declines (or the range holds no whole huge page), nothing changes.
void adviseHugePages(void* data, std::size_t bytes);
