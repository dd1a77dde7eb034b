// Big-endian 16-bit fields, as every frame of the gateway family carries them.
#pragma once

#include <cstdint>

namespace gw {

inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

inline void PutBe16(uint8_t* p, unsigned value)
{
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

}  // namespace gw
