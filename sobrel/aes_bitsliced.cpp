// The software engine: AES bitsliced over 64-bit words, four blocks at a time. Bit k of every
// state byte of the four blocks sits in word q[k], at position 16 * row + 4 * column + block, so
// that SubBytes is a fixed circuit of AND, XOR and NOT over the eight words, ShiftRows moves
// nibbles within each 16-bit row, and MixColumns rotates whole rows. Nothing is looked up by a
// key- or data-dependent index and nothing branches on one, so the running time does not depend
// on the key or the data (table-driven AES leaks both through the cache).
//
// The chaining modes (CBC and PCBC encryption, CFB and OFB) can only use one of the four lanes;
// ECB, CBC decryption, counter mode and CFB decryption fill all four.
#include <cstdint>
#include <initializer_list>

#include "sobrel/aes_engine.h"

#define SOBREL_ENGINE_TARGET
#include "sobrel/aes_engine_loops.h"

namespace {

using sobrel::detail::Engine;

// The S-box as the Boyar-Peralta circuit (113 gates: the inverse in GF(2^8) through a tower
// field, between two linear layers). q[7] holds the most significant bit of each byte.
template <class T>
inline void SubBytes(T* q) {
    const T x0 = q[7], x1 = q[6], x2 = q[5], x3 = q[4];
    const T x4 = q[3], x5 = q[2], x6 = q[1], x7 = q[0];

    // Top linear layer.
    const T y14 = x3 ^ x5;
    const T y13 = x0 ^ x6;
    const T y9 = x0 ^ x3;
    const T y8 = x0 ^ x5;
    const T t0 = x1 ^ x2;
    const T y1 = t0 ^ x7;
    const T y4 = y1 ^ x3;
    const T y12 = y13 ^ y14;
    const T y2 = y1 ^ x0;
    const T y5 = y1 ^ x6;
    const T y3 = y5 ^ y8;
    const T t1 = x4 ^ y12;
    const T y15 = t1 ^ x5;
    const T y20 = t1 ^ x1;
    const T y6 = y15 ^ x7;
    const T y10 = y15 ^ t0;
    const T y11 = y20 ^ y9;
    const T y7 = x7 ^ y11;
    const T y17 = y10 ^ y11;
    const T y19 = y10 ^ y8;
    const T y16 = t0 ^ y11;
    const T y21 = y13 ^ y16;
    const T y18 = x0 ^ y16;

    // Non-linear middle: the inversion.
    const T t2 = y12 & y15;
    const T t3 = y3 & y6;
    const T t4 = t3 ^ t2;
    const T t5 = y4 & x7;
    const T t6 = t5 ^ t2;
    const T t7 = y13 & y16;
    const T t8 = y5 & y1;
    const T t9 = t8 ^ t7;
    const T t10 = y2 & y7;
    const T t11 = t10 ^ t7;
    const T t12 = y9 & y11;
    const T t13 = y14 & y17;
    const T t14 = t13 ^ t12;
    const T t15 = y8 & y10;
    const T t16 = t15 ^ t12;
    const T t17 = t4 ^ t14;
    const T t18 = t6 ^ t16;
    const T t19 = t9 ^ t14;
    const T t20 = t11 ^ t16;
    const T t21 = t17 ^ y20;
    const T t22 = t18 ^ y19;
    const T t23 = t19 ^ y21;
    const T t24 = t20 ^ y18;

    const T t25 = t21 ^ t22;
    const T t26 = t21 & t23;
    const T t27 = t24 ^ t26;
    const T t28 = t25 & t27;
    const T t29 = t28 ^ t22;
    const T t30 = t23 ^ t24;
    const T t31 = t22 ^ t26;
    const T t32 = t31 & t30;
    const T t33 = t32 ^ t24;
    const T t34 = t23 ^ t33;
    const T t35 = t27 ^ t33;
    const T t36 = t24 & t35;
    const T t37 = t36 ^ t34;
    const T t38 = t27 ^ t36;
    const T t39 = t29 & t38;
    const T t40 = t25 ^ t39;

    const T t41 = t40 ^ t37;
    const T t42 = t29 ^ t33;
    const T t43 = t29 ^ t40;
    const T t44 = t33 ^ t37;
    const T t45 = t42 ^ t41;
    const T z0 = t44 & y15;
    const T z1 = t37 & y6;
    const T z2 = t33 & x7;
    const T z3 = t43 & y16;
    const T z4 = t40 & y1;
    const T z5 = t29 & y7;
    const T z6 = t42 & y11;
    const T z7 = t45 & y17;
    const T z8 = t41 & y10;
    const T z9 = t44 & y12;
    const T z10 = t37 & y3;
    const T z11 = t33 & y4;
    const T z12 = t43 & y13;
    const T z13 = t40 & y5;
    const T z14 = t29 & y2;
    const T z15 = t42 & y9;
    const T z16 = t45 & y14;
    const T z17 = t41 & y8;

    // Bottom linear layer, with the affine constant 0x63 as NOTs.
    const T t46 = z15 ^ z16;
    const T t47 = z10 ^ z11;
    const T t48 = z5 ^ z13;
    const T t49 = z9 ^ z10;
    const T t50 = z2 ^ z12;
    const T t51 = z2 ^ z5;
    const T t52 = z7 ^ z8;
    const T t53 = z0 ^ z3;
    const T t54 = z6 ^ z7;
    const T t55 = z16 ^ z17;
    const T t56 = z12 ^ t48;
    const T t57 = t50 ^ t53;
    const T t58 = z4 ^ t46;
    const T t59 = z3 ^ t54;
    const T t60 = t46 ^ t57;
    const T t61 = z14 ^ t57;
    const T t62 = t52 ^ t58;
    const T t63 = t49 ^ t58;
    const T t64 = z4 ^ t59;
    const T t65 = t61 ^ t62;
    const T t66 = z1 ^ t63;
    const T s0 = t59 ^ t63;
    const T s6 = t56 ^ ~t62;
    const T s7 = t48 ^ ~t60;
    const T t67 = t64 ^ t65;
    const T s3 = t53 ^ t66;
    const T s4 = t51 ^ t66;
    const T s5 = t47 ^ t65;
    const T s1 = t64 ^ ~s3;
    const T s2 = t55 ^ ~t67;

    q[7] = s0;
    q[6] = s1;
    q[5] = s2;
    q[4] = s3;
    q[3] = s4;
    q[2] = s5;
    q[1] = s6;
    q[0] = s7;
}

// The inverse S-box through the forward one: S(x) = A(x^-1) ^ 0x63 with A linear, so
// S^-1(x) = A^-1(S(A^-1(x ^ 0x63)) ^ 0x63), and A^-1 takes bit i from bits i+2, i+5 and i+7.
template <class T>
inline void InverseAffine(T* q) {
    T in[8];
    SOBREL_UNROLL
    for (int i = 0; i < 8; ++i) in[i] = q[i];
    SOBREL_UNROLL
    for (int i = 0; i < 8; ++i) q[i] = in[(i + 2) % 8] ^ in[(i + 5) % 8] ^ in[(i + 7) % 8];
}

template <class T>
inline void AddAffineConstant(T* q) {  // xor 0x63: bits 0, 1, 5 and 6
    q[0] = ~q[0];
    q[1] = ~q[1];
    q[5] = ~q[5];
    q[6] = ~q[6];
}

template <class T>
inline void InvSubBytes(T* q) {
    AddAffineConstant(q);
    InverseAffine(q);
    SubBytes(q);
    AddAffineConstant(q);
    InverseAffine(q);
}

// Exchanges bit s of the word index with bit s of the bit position in each byte, for the pair
// of words that differ in that index bit.
inline void SwapBits(std::uint64_t& x, std::uint64_t& y, std::uint64_t low, int s) {
    const std::uint64_t a = x;
    const std::uint64_t b = y;
    x = (a & low) | ((b & low) << s);
    y = ((a >> s) & low) | (b & ~low);
}

// Transposes the 8x8 bit matrices: bit k of byte m of word j goes to bit j of byte m of word k.
// Its own inverse.
inline void Transpose(std::uint64_t* q) {
    SOBREL_UNROLL
    for (int j = 0; j < 8; j += 2) SwapBits(q[j], q[j + 1], 0x5555555555555555u, 1);
    SOBREL_UNROLL
    for (int j : {0, 1, 4, 5}) SwapBits(q[j], q[j + 2], 0x3333333333333333u, 2);
    SOBREL_UNROLL
    for (int j = 0; j < 4; ++j) SwapBits(q[j], q[j + 4], 0x0F0F0F0F0F0F0F0Fu, 4);
}

// Transposes the 8x8 bit matrix whose row i is byte i: bit j of byte i goes to bit i of byte j.
// Its own inverse.
inline std::uint64_t TransposeBytes(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAu;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCu;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0u;
    return x ^ t ^ (t << 28);
}

// The four bytes of a word to bytes 0, 2, 4, 6 of a 64-bit word, and back.
inline std::uint64_t Spread(std::uint32_t w) {
    std::uint64_t x = w;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFu;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFu;
}

inline std::uint32_t Gather(std::uint64_t x) {
    x &= 0x00FF00FF00FF00FFu;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFu;
    return static_cast<std::uint32_t>(x | (x >> 16));
}

inline std::uint64_t Rotate16(std::uint64_t x) { return (x >> 16) | (x << 48); }
inline std::uint64_t Rotate32(std::uint64_t x) { return (x >> 32) | (x << 32); }

// Multiplication by 2 in GF(2^8) of every byte, over bit planes (0x11b reduces bit 7 into bits
// 0, 1, 3 and 4).
inline void TimesTwo(std::uint64_t* out, const std::uint64_t* in) {
    out[0] = in[7];
    out[1] = in[0] ^ in[7];
    out[2] = in[1];
    out[3] = in[2] ^ in[7];
    out[4] = in[3] ^ in[7];
    out[5] = in[4];
    out[6] = in[5];
    out[7] = in[6];
}

// Row r of the state is bits 16r..16r+15; within it, column c is the nibble c (one bit per
// block). ShiftRows: row r takes its column c from column c + r.
inline std::uint64_t ShiftRowsWord(std::uint64_t x) {
    return (x & 0x000000000000FFFFu) | ((x & 0x00000000FFF00000u) >> 4) |
           ((x & 0x00000000000F0000u) << 12) | ((x & 0x0000FF0000000000u) >> 8) |
           ((x & 0x000000FF00000000u) << 8) | ((x & 0xF000000000000000u) >> 12) |
           ((x & 0x0FFF000000000000u) << 4);
}

inline std::uint64_t InvShiftRowsWord(std::uint64_t x) {
    return (x & 0x000000000000FFFFu) | ((x & 0x000000000FFF0000u) << 4) |
           ((x & 0x00000000F0000000u) >> 12) | ((x & 0x0000FF0000000000u) >> 8) |
           ((x & 0x000000FF00000000u) << 8) | ((x & 0x000F000000000000u) << 12) |
           ((x & 0xFFF0000000000000u) >> 4);
}

// MixColumns: a'(r) = 2 a(r) ^ 3 a(r+1) ^ a(r+2) ^ a(r+3)
//                   = 2 (a(r) ^ a(r+1)) ^ a(r+1) ^ (a(r+2) ^ a(r+3)).
inline void MixColumns(std::uint64_t* q) {
    std::uint64_t next[8];
    std::uint64_t t[8];
    std::uint64_t twice[8];
    SOBREL_UNROLL
    for (int k = 0; k < 8; ++k) {
        next[k] = Rotate16(q[k]);
        t[k] = q[k] ^ next[k];
    }
    TimesTwo(twice, t);
    SOBREL_UNROLL
    for (int k = 0; k < 8; ++k) q[k] = twice[k] ^ next[k] ^ Rotate32(t[k]);
}

// InvMixColumns = MixColumns after b(r) = a(r) ^ 4 (a(r) ^ a(r+2)): the circulant (14, 11, 13, 9)
// is (2, 3, 1, 1) times (5, 0, 4, 0).
inline void InvMixColumns(std::uint64_t* q) {
    std::uint64_t u[8];
    std::uint64_t twice[8];
    std::uint64_t four[8];
    SOBREL_UNROLL
    for (int k = 0; k < 8; ++k) u[k] = q[k] ^ Rotate32(q[k]);
    TimesTwo(twice, u);
    TimesTwo(four, twice);
    SOBREL_UNROLL
    for (int k = 0; k < 8; ++k) q[k] ^= four[k];
    MixColumns(q);
}

struct Bitsliced {
    // Four column words, each a little-endian load of four state bytes.
    struct Block {
        std::uint32_t w[4];
    };
    static constexpr int kWidth = 4;
    // One block costs as much as four: a short group runs with empty lanes.
    static constexpr bool kShortGroupByBlocks = false;

    // Each round key bitsliced as if all four blocks had it.
    struct Keys {
        std::uint64_t q[15][8];
        int rounds;
    };

    // The counter block as bytes, advanced with a carry chain that does not branch.
    struct Counter {
        unsigned char bytes[16];
    };

    static Block Load(const unsigned char* p) {
        return {{LoadWord(p), LoadWord(p + 4), LoadWord(p + 8), LoadWord(p + 12)}};
    }

    static void Store(unsigned char* p, const Block& b) {
        for (int c = 0; c < 4; ++c) StoreWord(p + 4 * c, b.w[c]);
    }

    static Block Xor(const Block& a, const Block& b) {
        return {{a.w[0] ^ b.w[0], a.w[1] ^ b.w[1], a.w[2] ^ b.w[2], a.w[3] ^ b.w[3]}};
    }

    // Block j's columns 0 and 2 interleave into word j, columns 1 and 3 into word j + 4, byte
    // (row r, column c) at byte 2r + c / 2; the transposition then puts its bit k at position
    // 16r + 4c + j of word k.
    static void Pack(std::uint64_t* q, const Block* b) {
        SOBREL_UNROLL
        for (int j = 0; j < 4; ++j) {
            q[j] = Spread(b[j].w[0]) | (Spread(b[j].w[2]) << 8);
            q[j + 4] = Spread(b[j].w[1]) | (Spread(b[j].w[3]) << 8);
        }
        Transpose(q);
    }

    static void Unpack(Block* b, const std::uint64_t* q) {
        std::uint64_t x[8];
        SOBREL_UNROLL
        for (int k = 0; k < 8; ++k) x[k] = q[k];
        Transpose(x);
        SOBREL_UNROLL
        for (int j = 0; j < 4; ++j) {
            b[j].w[0] = Gather(x[j]);
            b[j].w[2] = Gather(x[j] >> 8);
            b[j].w[1] = Gather(x[j + 4]);
            b[j].w[3] = Gather(x[j + 4] >> 8);
        }
    }

    static void LoadKeys(Keys& k, const std::uint32_t* words, std::int32_t code) {
        k.rounds = RoundsOfCode(code);
        for (int r = 0; r <= k.rounds; ++r) {
            const Block key{{words[4 * r], words[4 * r + 1], words[4 * r + 2], words[4 * r + 3]}};
            const Block four[4] = {key, key, key, key};
            Pack(k.q[r], four);
        }
    }

    static void AddRoundKey(std::uint64_t* q, const std::uint64_t* key) {
        SOBREL_UNROLL
        for (int k = 0; k < 8; ++k) q[k] ^= key[k];
    }

    // SubBytes and ShiftRows, or their inverses (which commute just the same).
    template <bool Encrypting>
    static void SubstituteAndShift(std::uint64_t* q) {
        if constexpr (Encrypting) {
            SubBytes(q);
            SOBREL_UNROLL
            for (int i = 0; i < 8; ++i) q[i] = ShiftRowsWord(q[i]);
        } else {
            InvSubBytes(q);
            SOBREL_UNROLL
            for (int i = 0; i < 8; ++i) q[i] = InvShiftRowsWord(q[i]);
        }
    }

    // The cipher, or the equivalent inverse cipher with the context's decryption keys.
    template <bool Encrypting>
    static void Wide(const Keys& k, Block* b) {
        std::uint64_t q[8];
        Pack(q, b);
        AddRoundKey(q, k.q[0]);
        for (int r = 1; r < k.rounds; ++r) {
            SubstituteAndShift<Encrypting>(q);
            if constexpr (Encrypting) {
                MixColumns(q);
            } else {
                InvMixColumns(q);
            }
            AddRoundKey(q, k.q[r]);
        }
        SubstituteAndShift<Encrypting>(q);
        AddRoundKey(q, k.q[k.rounds]);
        Unpack(b, q);
    }

    static void EncryptWide(const Keys& k, Block* b) { Wide<true>(k, b); }
    static void DecryptWide(const Keys& k, Block* b) { Wide<false>(k, b); }

    static Block Encrypt(const Keys& k, const Block& b) {
        Block four[4] = {b, {}, {}, {}};
        Wide<true>(k, four);
        return four[0];
    }

    static Block Decrypt(const Keys& k, const Block& b) {
        Block four[4] = {b, {}, {}, {}};
        Wide<false>(k, four);
        return four[0];
    }

    static Counter LoadCounter(const unsigned char* p) {
        Counter c;
        std::memcpy(c.bytes, p, sizeof c.bytes);
        return c;
    }

    static void StoreCounter(unsigned char* p, const Counter& c) {
        std::memcpy(p, c.bytes, sizeof c.bytes);
    }

    static Block NextCounter(Counter& c) {
        const Block b = Load(c.bytes);
        unsigned int carry = 1;
        for (int i = 15; i >= 0; --i) {
            const unsigned int v = c.bytes[i] + carry;
            c.bytes[i] = static_cast<unsigned char>(v);
            carry = v >> 8;
        }
        return b;
    }

    static void NextCounters(Counter& c, Block* b) {
        for (int j = 0; j < kWidth; ++j) b[j] = NextCounter(c);
    }

    // The S-box on the four bytes of a word, through the same circuit: the bytes' bit k gathered
    // into plane k by one bit-matrix transposition, and back by another.
    static std::uint32_t SubWord(std::uint32_t w) {
        const std::uint64_t planes = TransposeBytes(w);
        std::uint32_t q[8];
        for (int k = 0; k < 8; ++k) q[k] = static_cast<std::uint32_t>(planes >> (8 * k)) & 0xFFu;
        SubBytes(q);
        std::uint64_t back = 0;
        for (int k = 0; k < 8; ++k) back |= std::uint64_t{q[k] & 0x0Fu} << (8 * k);
        return static_cast<std::uint32_t>(TransposeBytes(back));
    }
};

// Multiplication by 2 of each byte of a word, without a branch or a table.
std::uint32_t TimesTwoWord(std::uint32_t x) {
    const std::uint32_t high = (x >> 7) & 0x01010101u;
    return ((x & 0x7f7f7f7fu) << 1) ^ (high << 4) ^ (high << 3) ^ (high << 1) ^ high;
}

std::uint32_t RotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One column (byte r in bits 8r..8r+7) through MixColumns, and through InvMixColumns as above.
std::uint32_t MixColumnWord(std::uint32_t a) {
    const std::uint32_t next = RotateRight(a, 8);
    const std::uint32_t t = a ^ next;
    return TimesTwoWord(t) ^ next ^ RotateRight(t, 16);
}

std::uint32_t InvMixColumnWord(std::uint32_t a) {
    const std::uint32_t u = a ^ RotateRight(a, 16);
    return MixColumnWord(a ^ TimesTwoWord(TimesTwoWord(u)));
}

void BuildDecryptKeys(std::uint32_t* d, const std::uint32_t* e, int nr) {
    for (int c = 0; c < 4; ++c) {
        d[c] = e[4 * nr + c];
        d[4 * nr + c] = e[c];
    }
    for (int j = 1; j < nr; ++j) {
        for (int c = 0; c < 4; ++c) d[4 * j + c] = InvMixColumnWord(e[4 * (nr - j) + c]);
    }
}

const Engine kSoftwareEngine = MakeEngine<Bitsliced>("software", &BuildDecryptKeys);

}  // namespace

namespace sobrel::detail {

const Engine& SoftwareEngine() { return kSoftwareEngine; }

}  // namespace sobrel::detail
