// A byte link over a fixed buffer for the fuzz targets: reads hand out the bytes in pieces of the
// sizes the input chooses and report the link closed once they are used up (so no read waits).
#pragma once

#include "platform/net/byte_link.h"

#include <algorithm>
#include <cstring>

class MemoryLink : public plat::ByteLink {
public:
    MemoryLink(const uint8_t* data, size_t size, size_t piece) : m_data(data), m_size(size), m_piece(piece ? piece : 1) {}
    bool IsOpen() const override { return true; }
    plat::LinkStatus Send(const uint8_t*, size_t, plat::Deadline, bool) override { return plat::LinkStatus::Ok; }
    plat::LinkStatus ReadExact(uint8_t* data, size_t size, plat::Deadline, size_t* received) override
    {
        size_t n = 0;
        while (n < size && m_at < m_size)
            data[n++] = m_data[m_at++];
        if (received)
            *received = n;
        return n == size ? plat::LinkStatus::Ok : plat::LinkStatus::Closed;
    }
    plat::LinkStatus ReadAvailable(uint8_t* data, size_t capacity, size_t* received, plat::Deadline) override
    {
        *received = 0;
        if (m_at >= m_size)
            return plat::LinkStatus::Closed;
        const size_t n = std::min({capacity, m_piece, m_size - m_at});
        std::memcpy(data, m_data + m_at, n);
        m_at += n;
        *received = n;
        return plat::LinkStatus::Ok;
    }
    void Close() override {}

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_piece;
    size_t m_at = 0;
};
