// Memory of many pages that a start fills at once (a library's index files and its records):
// where the system offers huge pages on request, such memory asks for them, so that its first
// touch costs a fault per 2 MiB rather than one per page. On a virtual machine a page's first
// touch is dear, and a library at its limits fills some 40 MiB at every start.
#pragma once

#include <cstddef>

namespace plat {

// The size of a huge page, and the alignment memory needs for one.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks for huge pages for the whole huge pages that lie within [begin, begin + bytes). Nothing
// happens where the system offers none; the memory stays as it was either way.
void AdviseHugePages(void* begin, std::size_t bytes);

// Makes the memory of a buffer of a megabyte or more in one step rather than page by page as it is
// filled, in huge pages where the system offers them. Nothing happens where it cannot.
void PopulateAtOnce(void* begin, std::size_t bytes);

// New memory of `bytes` (a multiple of kHugePageBytes), aligned to a huge page and advised to use
// huge pages, zero-filled; null when the system has no memory to give. Released with
// ReleaseLargeMemory.
void* AllocateLargeMemory(std::size_t bytes);
void ReleaseLargeMemory(void* memory, std::size_t bytes);

}  // namespace plat
