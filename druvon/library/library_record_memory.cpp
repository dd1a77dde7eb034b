// Memory of the library's records. A library at its limits holds some 230,000 device, revision,
// type and vendor records, all made at every start; taken one by one from the heap, each page
// they fill costs a fault of its own. They are cut instead from blocks that grow with the library
// up to huge pages (where the system offers them), and a record let go is kept for the next one of
// its size. The blocks stay for the program's life: a library's records are made again at every
// change, never fewer than the library holds.
//
// Under the sanitizers every record comes from the heap, so that a record used after it was let
// go is still reported.
#include "library_records.h"

#include "platform/core/large_memory.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LIBRARY_RECORDS_FROM_THE_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LIBRARY_RECORDS_FROM_THE_HEAP 1
#endif

namespace {

#ifndef LIBRARY_RECORDS_FROM_THE_HEAP

constexpr std::size_t kGrain = 16;        // every record is cut to a multiple of this
constexpr std::size_t kLargest = 512;     // a larger one (none of ours) comes from the heap
constexpr std::size_t kFirstBlock = 64 * 1024;

struct FreeRecord {
    FreeRecord* next;
};

class RecordMemory {
public:
    void* take(std::size_t bytes)
    {
        const std::size_t size = (bytes + kGrain - 1) / kGrain * kGrain;
        const std::lock_guard<std::mutex> lock(m_mutex);
        FreeRecord*& kept = m_free[size / kGrain];
        if (kept != nullptr) {
            FreeRecord* record = kept;
            kept = record->next;
            return record;
        }
        if (std::size_t(m_end - m_next) < size)
            grow();
        void* record = m_next;
        m_next += size;
        return record;
    }

    void give(void* record, std::size_t bytes)
    {
        const std::size_t size = (bytes + kGrain - 1) / kGrain * kGrain;
        const std::lock_guard<std::mutex> lock(m_mutex);
        FreeRecord*& kept = m_free[size / kGrain];
        kept = new (record) FreeRecord{kept};
    }

private:
    // A new block, twice the last one up to a huge page; what was left of the last is given up.
    void grow()
    {
        const std::size_t size = m_blocks.empty() ? kFirstBlock : std::min(m_lastBlock * 2, plat::kHugePageBytes);
        char* block = size == plat::kHugePageBytes ? static_cast<char*>(plat::AllocateLargeMemory(size))
                                                  : static_cast<char*>(::operator new(size, std::nothrow));
        if (block == nullptr)
            throw std::bad_alloc();
        m_blocks.push_back(block);
        m_lastBlock = size;
        m_next = block;
        m_end = block + size;
    }

    std::mutex m_mutex;
    std::array<FreeRecord*, kLargest / kGrain + 1> m_free{};
    std::vector<char*> m_blocks;  // kept for the program's life
    std::size_t m_lastBlock = 0;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

RecordMemory& Memory()
{
    // Never destroyed: records may be let go by other objects' destructors at exit.
    static RecordMemory* memory = new RecordMemory;
    return *memory;
}

#endif

}  // namespace

void* LibraryRecordMemory::operator new(std::size_t bytes)
{
#ifndef LIBRARY_RECORDS_FROM_THE_HEAP
    if (bytes <= kLargest)
        return Memory().take(bytes);
#endif
    return ::operator new(bytes);
}

void LibraryRecordMemory::operator delete(void* record, std::size_t bytes) noexcept
{
    if (record == nullptr)
        return;
#ifndef LIBRARY_RECORDS_FROM_THE_HEAP
    if (bytes <= kLargest) {
        Memory().give(record, bytes);
        return;
    }
#endif
    ::operator delete(record);
}
