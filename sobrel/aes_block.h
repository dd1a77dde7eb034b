// The two AES block transformations over the T-tables, and the helpers the modes share.
// Everything here is inline so that each mode loop gets its own copy of the rounds with the round
// keys in a private array, which the compiler can keep apart from the caller's buffers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "sobrel/aes_tables.h"
#include "sobrel/sobrel.h"

#if defined(__GNUC__)
#  define SOBREL_INLINE inline __attribute__((always_inline))
#else
#  define SOBREL_INLINE inline
#endif

namespace sobrel::detail {

// One 16-byte block as four column words (byte 0 of a column in the low bits).
struct Block {
    std::uint32_t c0, c1, c2, c3;
};

SOBREL_INLINE std::uint32_t Load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

SOBREL_INLINE void Store32(unsigned char* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

SOBREL_INLINE Block LoadBlock(const unsigned char* p) {
    return {Load32(p), Load32(p + 4), Load32(p + 8), Load32(p + 12)};
}

SOBREL_INLINE void StoreBlock(unsigned char* p, const Block& b) {
    Store32(p, b.c0);
    Store32(p + 4, b.c1);
    Store32(p + 8, b.c2);
    Store32(p + 12, b.c3);
}

SOBREL_INLINE Block Xor(const Block& a, const Block& b) {
    return {a.c0 ^ b.c0, a.c1 ^ b.c1, a.c2 ^ b.c2, a.c3 ^ b.c3};
}

// Round count from the key-size code, as the transformations read it: 0 gives 10 rounds, 1 gives
// 12, anything else 14.
SOBREL_INLINE int RoundsOfCode(std::int32_t code) {
    return code == 0 ? 10 : (code == 1 ? 12 : 14);
}

// A private copy of one direction's round keys for the length of a call.
struct RoundKeys {
    std::uint32_t w[60];
    int rounds;
};

SOBREL_INLINE void CopyKeys(RoundKeys& k, const std::uint32_t* words, std::int32_t code) {
    k.rounds = RoundsOfCode(code);
    std::memcpy(k.w, words, sizeof(std::uint32_t) * 4 * (k.rounds + 1));
}

SOBREL_INLINE std::uint32_t B0(std::uint32_t v) { return v & 0xff; }
SOBREL_INLINE std::uint32_t B1(std::uint32_t v) { return (v >> 8) & 0xff; }
SOBREL_INLINE std::uint32_t B2(std::uint32_t v) { return (v >> 16) & 0xff; }
SOBREL_INLINE std::uint32_t B3(std::uint32_t v) { return v >> 24; }

// Full forward round: output column c takes row r from input column c + r (ShiftRows).
SOBREL_INLINE Block ForwardRound(const Block& s, const std::uint32_t* k) {
    const auto& T = kTables.te;
    return {
        T[0][B0(s.c0)] ^ T[1][B1(s.c1)] ^ T[2][B2(s.c2)] ^ T[3][B3(s.c3)] ^ k[0],
        T[0][B0(s.c1)] ^ T[1][B1(s.c2)] ^ T[2][B2(s.c3)] ^ T[3][B3(s.c0)] ^ k[1],
        T[0][B0(s.c2)] ^ T[1][B1(s.c3)] ^ T[2][B2(s.c0)] ^ T[3][B3(s.c1)] ^ k[2],
        T[0][B0(s.c3)] ^ T[1][B1(s.c0)] ^ T[2][B2(s.c1)] ^ T[3][B3(s.c2)] ^ k[3],
    };
}

// Last forward round (no MixColumns): the S-box value sits in byte 0 of te[2], byte 1 of te[3],
// byte 2 of te[0] and byte 3 of te[1], so masking those words gives SubBytes in place.
SOBREL_INLINE std::uint32_t LastColumn(std::uint32_t a0, std::uint32_t a1, std::uint32_t a2,
                                       std::uint32_t a3, std::uint32_t k) {
    const auto& T = kTables.te;
    return ((T[2][B0(a0)] & 0x000000ffu) | (T[3][B1(a1)] & 0x0000ff00u) |
            (T[0][B2(a2)] & 0x00ff0000u) | (T[1][B3(a3)] & 0xff000000u)) ^
           k;
}

SOBREL_INLINE Block ForwardLastRound(const Block& s, const std::uint32_t* k) {
    return {
        LastColumn(s.c0, s.c1, s.c2, s.c3, k[0]),
        LastColumn(s.c1, s.c2, s.c3, s.c0, k[1]),
        LastColumn(s.c2, s.c3, s.c0, s.c1, k[2]),
        LastColumn(s.c3, s.c0, s.c1, s.c2, k[3]),
    };
}

// Full inverse round: output column c takes row r from input column c - r (InvShiftRows).
SOBREL_INLINE Block InverseRound(const Block& s, const std::uint32_t* k) {
    const auto& T = kTables.td;
    return {
        T[0][B0(s.c0)] ^ T[1][B1(s.c3)] ^ T[2][B2(s.c2)] ^ T[3][B3(s.c1)] ^ k[0],
        T[0][B0(s.c1)] ^ T[1][B1(s.c0)] ^ T[2][B2(s.c3)] ^ T[3][B3(s.c2)] ^ k[1],
        T[0][B0(s.c2)] ^ T[1][B1(s.c1)] ^ T[2][B2(s.c0)] ^ T[3][B3(s.c3)] ^ k[2],
        T[0][B0(s.c3)] ^ T[1][B1(s.c2)] ^ T[2][B2(s.c1)] ^ T[3][B3(s.c0)] ^ k[3],
    };
}

SOBREL_INLINE std::uint32_t InverseLastColumn(std::uint32_t a0, std::uint32_t a1, std::uint32_t a2,
                                              std::uint32_t a3, std::uint32_t k) {
    const auto& S = kTables.invSbox;
    return (std::uint32_t{S[B0(a0)]} | (std::uint32_t{S[B1(a1)]} << 8) |
            (std::uint32_t{S[B2(a2)]} << 16) | (std::uint32_t{S[B3(a3)]} << 24)) ^
           k;
}

SOBREL_INLINE Block InverseLastRound(const Block& s, const std::uint32_t* k) {
    return {
        InverseLastColumn(s.c0, s.c3, s.c2, s.c1, k[0]),
        InverseLastColumn(s.c1, s.c0, s.c3, s.c2, k[1]),
        InverseLastColumn(s.c2, s.c1, s.c0, s.c3, k[2]),
        InverseLastColumn(s.c3, s.c2, s.c1, s.c0, k[3]),
    };
}

// Nine full rounds are common to every key size; the round count is tested only at the two
// points where the key sizes part.
SOBREL_INLINE Block Encrypt(const RoundKeys& k, const Block& in) {
    const std::uint32_t* w = k.w;
    Block s{in.c0 ^ w[0], in.c1 ^ w[1], in.c2 ^ w[2], in.c3 ^ w[3]};
    s = ForwardRound(s, w + 4);
    s = ForwardRound(s, w + 8);
    s = ForwardRound(s, w + 12);
    s = ForwardRound(s, w + 16);
    s = ForwardRound(s, w + 20);
    s = ForwardRound(s, w + 24);
    s = ForwardRound(s, w + 28);
    s = ForwardRound(s, w + 32);
    s = ForwardRound(s, w + 36);
    if (k.rounds > 10) {
        s = ForwardRound(s, w + 40);
        s = ForwardRound(s, w + 44);
        if (k.rounds > 12) {
            s = ForwardRound(s, w + 48);
            s = ForwardRound(s, w + 52);
        }
    }
    return ForwardLastRound(s, w + 4 * k.rounds);
}

SOBREL_INLINE Block Decrypt(const RoundKeys& k, const Block& in) {
    const std::uint32_t* w = k.w;
    Block s{in.c0 ^ w[0], in.c1 ^ w[1], in.c2 ^ w[2], in.c3 ^ w[3]};
    s = InverseRound(s, w + 4);
    s = InverseRound(s, w + 8);
    s = InverseRound(s, w + 12);
    s = InverseRound(s, w + 16);
    s = InverseRound(s, w + 20);
    s = InverseRound(s, w + 24);
    s = InverseRound(s, w + 28);
    s = InverseRound(s, w + 32);
    s = InverseRound(s, w + 36);
    if (k.rounds > 10) {
        s = InverseRound(s, w + 40);
        s = InverseRound(s, w + 44);
        if (k.rounds > 12) {
            s = InverseRound(s, w + 48);
            s = InverseRound(s, w + 52);
        }
    }
    return InverseLastRound(s, w + 4 * k.rounds);
}

}  // namespace sobrel::detail
