#include "large_memory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace plat {
namespace {

// Gives the advice for the whole pages of `page` bytes that lie within [begin, begin + bytes).
[[maybe_unused]] void AdviseWholePages(void* begin, std::size_t bytes, std::size_t page, int advice)
{
    const auto first = (std::uintptr_t(begin) + page - 1) / page * page;
    const auto last = (std::uintptr_t(begin) + bytes) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void AdviseHugePages(void* begin, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    AdviseWholePages(begin, bytes, kHugePageBytes, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void PopulateAtOnce(void* begin, std::size_t bytes)
{
    if (bytes < std::size_t(1) << 20)
        return;
    AdviseHugePages(begin, bytes);
#ifdef MADV_POPULATE_WRITE
    AdviseWholePages(begin, bytes, std::size_t(::sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#endif
}

void* AllocateLargeMemory(std::size_t bytes)
{
    // One huge page more than asked, so that an aligned start lies within; the rest is given back.
    const std::size_t mapped = bytes + kHugePageBytes;
    void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    const auto start = std::uintptr_t(at);
    const auto aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (aligned > start)
        ::munmap(at, aligned - start);
    const std::size_t after = start + mapped - (aligned + bytes);
    if (after > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), after);
    AdviseHugePages(reinterpret_cast<void*>(aligned), bytes);
    return reinterpret_cast<void*>(aligned);
}

void ReleaseLargeMemory(void* memory, std::size_t bytes)
{
    if (memory != nullptr)
        ::munmap(memory, bytes);
}

}  // namespace plat
