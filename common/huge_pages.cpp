/*
 * Rounds the range's start up and its end down to 2 MiB boundaries, so the advice never covers
 * memory outside the caller's buffer.
 */
#include "huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

void adviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
