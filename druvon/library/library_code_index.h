// The position of the first record of each device type or vendor code in a list: what the reader
// needs to tell a repeated code, and what renumbering and the repair look devices' codes up in.
// Codes are 16-bit numbers of DeviceNet, so a flat table by code holds them: it grows to the
// highest code filed (at most kMaxCodes positions, 256 kB, far less than a hash table of as many
// entries; a small library's codes take a few kB). A code outside that range, which only a
// damaged file holds, goes to a small map beside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

// How many device type and vendor codes there are (16-bit numbers of DeviceNet), and so how many
// device types and vendors a library holds at most.
inline constexpr int64_t kMaxCodes = 65536;

class LibraryCodeIndex {
public:
    static constexpr int32_t kNone = -1;

    // The position given with the code's first Add; kNone when it was never added.
    int32_t Find(int32_t code) const
    {
        if (IsSmall(code))
            return size_t(code) < m_small.size() ? m_small[size_t(code)] : kNone;
        const auto at = m_other.find(code);
        return at == m_other.end() ? kNone : at->second;
    }

    // Files the code at the position; false, leaving the first position, when it is there.
    bool Add(int32_t code, int32_t position)
    {
        if (!IsSmall(code))
            return m_other.emplace(code, position).second;
        if (size_t(code) >= m_small.size())
            m_small.resize(std::min<size_t>(size_t(kMaxCodes), std::max<size_t>(size_t(code) + 1, 2 * m_small.size())), kNone);
        int32_t& at = m_small[size_t(code)];
        if (at != kNone)
            return false;
        at = position;
        return true;
    }

    // The first position of each code in the list, as read through code (a member pointer).
    template <typename List, typename Code>
    static LibraryCodeIndex Of(const List& list, Code code)
    {
        LibraryCodeIndex index;
        for (size_t i = 0; i < list.size(); ++i)
            index.Add((*list[i]).*code, int32_t(i));
        return index;
    }

private:
    static bool IsSmall(int32_t code) { return code >= 0 && code < kMaxCodes; }

    std::vector<int32_t> m_small;  // by code, up to the highest code filed
    std::unordered_map<int32_t, int32_t> m_other;
};
