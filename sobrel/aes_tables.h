// The constant AES tables, computed by the compiler from the field arithmetic of GF(2^8) and laid
// out in the context's word order: byte 0 of a column is the least significant byte of its word.
// They end up as read-only data; nothing computes or writes them at run time.
#pragma once

#include <cstdint>

namespace sobrel::detail {

constexpr std::uint8_t Xtime(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t Inverse(std::uint8_t a) {
    // a^254 is the multiplicative inverse in GF(2^8); 0 maps to 0.
    std::uint8_t result = 1;
    std::uint8_t base = a;
    for (int e = 254; e != 0; e >>= 1) {
        if (e & 1) result = Mul(result, base);
        base = Mul(base, base);
    }
    return a == 0 ? 0 : result;
}

constexpr std::uint8_t Rotl8(std::uint8_t v, int n) {
    return static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

constexpr std::uint32_t Rotl32(std::uint32_t v, int n) {
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}

constexpr std::uint32_t Column(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return std::uint32_t{b0} | (std::uint32_t{b1} << 8) | (std::uint32_t{b2} << 16) |
           (std::uint32_t{b3} << 24);
}

struct Tables {
    // Forward round tables: SubBytes and MixColumns for a byte of row r, te[r] = te[0] rotated
    // left by 8r bits. Their bytes also hold the plain S-box value, which the last round uses.
    std::uint32_t te[4][256];
    // Inverse round tables: InvSubBytes and InvMixColumns for a byte of row r.
    std::uint32_t td[4][256];
    std::uint8_t sbox[256];
    std::uint8_t invSbox[256];
    // Round constants, indexed by i / Nk from 1.
    std::uint32_t rcon[11];
};

constexpr Tables MakeTables() {
    Tables t{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t inv = Inverse(static_cast<std::uint8_t>(x));
        const std::uint8_t s = static_cast<std::uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^
                                                         Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
        t.sbox[x] = s;
        t.invSbox[s] = static_cast<std::uint8_t>(x);
    }
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = t.sbox[x];
        const std::uint32_t fwd = Column(Mul(s, 2), s, s, Mul(s, 3));
        const std::uint8_t i = t.invSbox[x];
        const std::uint32_t inv = Column(Mul(i, 14), Mul(i, 9), Mul(i, 13), Mul(i, 11));
        for (int r = 0; r < 4; ++r) {
            t.te[r][x] = Rotl32(fwd, 8 * r);
            t.td[r][x] = Rotl32(inv, 8 * r);
        }
    }
    std::uint8_t rc = 1;
    for (int i = 1; i < 11; ++i) {
        t.rcon[i] = rc;
        rc = Xtime(rc);
    }
    return t;
}

alignas(64) inline constexpr Tables kTables = MakeTables();

}  // namespace sobrel::detail
