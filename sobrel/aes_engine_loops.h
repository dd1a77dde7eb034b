// The mode loops and the key expansion, written once over a block cipher C and included once by
// each engine's source. The including file first defines SOBREL_ENGINE_TARGET, the attributes of
// every function here: for the AES-NI engine the target attribute that lets the compiler use the
// AES instructions in these loops (and nowhere else in the library), for the software engine
// nothing. Everything here has internal linkage, so the two copies never meet.
//
// C provides:
//   Block, kWidth                  a block, and how many blocks it enciphers best at once
//   Keys, LoadKeys(k, words, code) one direction's round keys, loaded from the context
//   Load(p), Store(p, b), Xor(a, b)
//   Encrypt(k, b), Decrypt(k, b)   one block
//   EncryptWide(k, b), DecryptWide(k, b)   kWidth blocks at once, in place in b[]
//   kShortGroupByBlocks            whether fewer than kWidth blocks go one by one (true) or
//                                  through the wide transformation with empty lanes (false)
//   Counter, LoadCounter(p), StoreCounter(p, c)
//                                  the counter-mode register
//   NextCounter(c), NextCounters(c, b)
//                                  the current counter block, then c advanced by one; the next
//                                  kWidth counter blocks into b[], c advanced past them
//   SubWord(w)                     the S-box on each byte of a key word
#pragma once

#ifndef SOBREL_ENGINE_TARGET
#  error "define SOBREL_ENGINE_TARGET before including aes_engine_loops.h"
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sobrel/aes_engine.h"
#include "sobrel/sobrel.h"

// Loops over the kWidth blocks of a group are unrolled, so that the blocks stay in registers.
#if defined(__clang__)
#  define SOBREL_UNROLL _Pragma("unroll")
#else
#  define SOBREL_UNROLL _Pragma("GCC unroll 16")
#endif

namespace {

using sobrel::detail::Feedback;

constexpr std::size_t kBlockBytes = 16;

// Round count from the key-size code as the block transformations read it: 0 gives 10 rounds,
// 1 gives 12, anything else 14.
inline int RoundsOfCode(std::int32_t code) { return code == 0 ? 10 : (code == 1 ? 12 : 14); }

// A little-endian load and store of one word, whatever the host's byte order.
inline std::uint32_t LoadWord(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline void StoreWord(unsigned char* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

template <class C>
struct Loops {
    using Block = typename C::Block;
    using Keys = typename C::Keys;
    static constexpr int kWidth = C::kWidth;
    static constexpr std::size_t kGroupBytes = kBlockBytes * kWidth;

    // Key expansion (with the first key byte in the low bits of a word, RotWord is a rotation
    // right by 8 bits). Rcon is doubled in GF(2^8) from 1, one value per nk words.
    SOBREL_ENGINE_TARGET static void ExpandKey(std::uint32_t* w, const unsigned char* key, int nk,
                                               int nr) {
        for (int i = 0; i < nk; ++i) w[i] = LoadWord(key + 4 * i);
        const int total = 4 * (nr + 1);
        std::uint32_t rcon = 1;
        for (int i = nk; i < total; i += nk) {
            const std::uint32_t last = w[i - 1];
            w[i] = w[i - nk] ^ C::SubWord((last >> 8) | (last << 24)) ^ rcon;
            rcon = (rcon << 1) ^ (((rcon >> 7) & 1) * 0x11b);
            for (int j = 1; j < nk && i + j < total; ++j) {
                std::uint32_t temp = w[i + j - 1];
                if (nk > 6 && j == 4) temp = C::SubWord(temp);
                w[i + j] = w[i + j - nk] ^ temp;
            }
        }
    }

    // Parallel modes: Op::Run<true> handles a whole group of kWidth blocks. The blocks of a last,
    // short group go one by one through Op::Step where the engine enciphers one block quickly
    // (C::kShortGroupByBlocks), and otherwise through Op::Run<false>, with zeros in the lanes
    // past count, which are not stored.
    template <class Op>
    SOBREL_ENGINE_TARGET static void InGroups(const Keys& k, typename Op::State& state,
                                              unsigned char* out, const unsigned char* in,
                                              std::size_t n) {
        std::size_t i = 0;
        for (; i + kGroupBytes <= n; i += kGroupBytes) {
            Op::template Run<true>(k, state, out + i, in + i, kWidth);
        }
        if (i == n) return;
        if constexpr (C::kShortGroupByBlocks) {
            for (; i < n; i += kBlockBytes) Op::Step(k, state, out + i, in + i);
        } else {
            Op::template Run<false>(k, state, out + i, in + i,
                                    static_cast<int>((n - i) / kBlockBytes));
        }
    }

    template <bool Full>
    SOBREL_ENGINE_TARGET static void LoadGroup(Block* b, const unsigned char* p, int count) {
        if constexpr (Full) {
            SOBREL_UNROLL
            for (int j = 0; j < kWidth; ++j) b[j] = C::Load(p + kBlockBytes * j);
        } else {
            for (int j = 0; j < kWidth; ++j) b[j] = j < count ? C::Load(p + kBlockBytes * j) : Block{};
        }
    }

    template <bool Full>
    SOBREL_ENGINE_TARGET static void StoreGroup(unsigned char* p, const Block* b, int count) {
        if constexpr (Full) {
            SOBREL_UNROLL
            for (int j = 0; j < kWidth; ++j) C::Store(p + kBlockBytes * j, b[j]);
        } else {
            for (int j = 0; j < count; ++j) C::Store(p + kBlockBytes * j, b[j]);
        }
    }

    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static void TransformGroup(const Keys& k, Block* b) {
        if constexpr (Encrypting) {
            C::EncryptWide(k, b);
        } else {
            C::DecryptWide(k, b);
        }
    }

    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static Block Transform(const Keys& k, const Block& b) {
        if constexpr (Encrypting) {
            return C::Encrypt(k, b);
        } else {
            return C::Decrypt(k, b);
        }
    }

    struct NoState {};

    template <bool Encrypting>
    struct EcbOp {
        using State = NoState;
        template <bool Full>
        SOBREL_ENGINE_TARGET static void Run(const Keys& k, State&, unsigned char* out,
                                             const unsigned char* in, int count) {
            Block b[kWidth];
            LoadGroup<Full>(b, in, count);
            TransformGroup<Encrypting>(k, b);
            StoreGroup<Full>(out, b, count);
        }
        SOBREL_ENGINE_TARGET static void Step(const Keys& k, State&, unsigned char* out,
                                              const unsigned char* in) {
            C::Store(out, Transform<Encrypting>(k, C::Load(in)));
        }
    };

    // CBC decryption: P = D(C) xor the previous ciphertext block; state is that block.
    struct CbcDecryptOp {
        using State = Block;
        template <bool Full>
        SOBREL_ENGINE_TARGET static void Run(const Keys& k, State& r, unsigned char* out,
                                             const unsigned char* in, int count) {
            Block c[kWidth];
            Block p[kWidth];
            LoadGroup<Full>(c, in, count);
            SOBREL_UNROLL
            for (int j = 0; j < kWidth; ++j) p[j] = c[j];
            TransformGroup<false>(k, p);
            p[0] = C::Xor(p[0], r);
            SOBREL_UNROLL
            for (int j = 1; j < kWidth; ++j) p[j] = C::Xor(p[j], c[j - 1]);
            StoreGroup<Full>(out, p, count);
            r = c[count - 1];
        }
        SOBREL_ENGINE_TARGET static void Step(const Keys& k, State& r, unsigned char* out,
                                              const unsigned char* in) {
            const Block c = C::Load(in);
            C::Store(out, C::Xor(C::Decrypt(k, c), r));
            r = c;
        }
    };

    // Full-block CFB decryption: each keystream block is E of the previous ciphertext block.
    struct CfbDecryptOp {
        using State = Block;
        template <bool Full>
        SOBREL_ENGINE_TARGET static void Run(const Keys& k, State& r, unsigned char* out,
                                             const unsigned char* in, int count) {
            Block c[kWidth];
            Block o[kWidth];
            LoadGroup<Full>(c, in, count);
            o[0] = r;
            SOBREL_UNROLL
            for (int j = 1; j < kWidth; ++j) o[j] = c[j - 1];
            TransformGroup<true>(k, o);
            SOBREL_UNROLL
            for (int j = 0; j < kWidth; ++j) o[j] = C::Xor(c[j], o[j]);
            StoreGroup<Full>(out, o, count);
            r = c[count - 1];
        }
        SOBREL_ENGINE_TARGET static void Step(const Keys& k, State& r, unsigned char* out,
                                              const unsigned char* in) {
            const Block c = C::Load(in);
            C::Store(out, C::Xor(c, C::Encrypt(k, r)));
            r = c;
        }
    };

    struct CounterOp {
        using State = typename C::Counter;
        template <bool Full>
        SOBREL_ENGINE_TARGET static void Run(const Keys& k, State& counter, unsigned char* out,
                                             const unsigned char* in, int count) {
            Block o[kWidth];
            Block b[kWidth];
            if constexpr (Full) {
                C::NextCounters(counter, o);
            } else {
                for (int j = 0; j < kWidth; ++j) o[j] = j < count ? C::NextCounter(counter) : Block{};
            }
            TransformGroup<true>(k, o);
            LoadGroup<Full>(b, in, count);
            SOBREL_UNROLL
            for (int j = 0; j < kWidth; ++j) b[j] = C::Xor(b[j], o[j]);
            StoreGroup<Full>(out, b, count);
        }
        SOBREL_ENGINE_TARGET static void Step(const Keys& k, State& counter, unsigned char* out,
                                              const unsigned char* in) {
            C::Store(out, C::Xor(C::Load(in), C::Encrypt(k, C::NextCounter(counter))));
        }
    };

    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static void Ecb(const AesContext* context, unsigned char* out,
                                         const unsigned char* in, std::size_t n) {
        Keys k;
        C::LoadKeys(k, Encrypting ? context->encryptKeys : context->decryptKeys,
                    context->keySizeCode);
        NoState none;
        InGroups<EcbOp<Encrypting>>(k, none, out, in, n);
    }

    SOBREL_ENGINE_TARGET static void CbcEncrypt(AesContext* context, unsigned char* out,
                                                const unsigned char* in, std::size_t n) {
        Keys k;
        C::LoadKeys(k, context->encryptKeys, context->keySizeCode);
        Block r = C::Load(context->chain);
        for (std::size_t i = 0; i < n; i += kBlockBytes) {
            r = C::Encrypt(k, C::Xor(C::Load(in + i), r));
            C::Store(out + i, r);
        }
        C::Store(context->chain, r);
    }

    SOBREL_ENGINE_TARGET static void CbcDecrypt(AesContext* context, unsigned char* out,
                                                const unsigned char* in, std::size_t n) {
        Keys k;
        C::LoadKeys(k, context->decryptKeys, context->keySizeCode);
        Block r = C::Load(context->chain);
        InGroups<CbcDecryptOp>(k, r, out, in, n);
        C::Store(context->chain, r);
    }

    // PCBC: C = E(P xor R), then R = P xor C, whichever of the two was the input.
    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static void Pcbc(AesContext* context, unsigned char* out,
                                          const unsigned char* in, std::size_t n) {
        Keys k;
        C::LoadKeys(k, Encrypting ? context->encryptKeys : context->decryptKeys,
                    context->keySizeCode);
        Block r = C::Load(context->chain);
        for (std::size_t i = 0; i < n; i += kBlockBytes) {
            const Block input = C::Load(in + i);
            const Block output = Encrypting ? C::Encrypt(k, C::Xor(input, r))
                                            : C::Xor(C::Decrypt(k, input), r);
            C::Store(out + i, output);
            r = C::Xor(input, output);
        }
        C::Store(context->chain, r);
    }

    // Counter mode: R is a 128-bit big-endian counter, advanced once per block.
    SOBREL_ENGINE_TARGET static void Counter(AesContext* context, unsigned char* out,
                                             const unsigned char* in, std::size_t n) {
        Keys k;
        C::LoadKeys(k, context->encryptKeys, context->keySizeCode);
        typename C::Counter counter = C::LoadCounter(context->chain);
        InGroups<CounterOp>(k, counter, out, in, n);
        C::StoreCounter(context->chain, counter);
    }

    // CFB and OFB share one loop: the only difference is what enters the register after each
    // segment. Whole-block segments keep the register as a block; CFB decryption, whose
    // keystream depends only on ciphertext already at hand, runs in groups.
    SOBREL_ENGINE_TARGET static void Segmented(AesContext* context, unsigned char* out,
                                               const unsigned char* in, std::size_t n,
                                               std::size_t s, Feedback feedback, bool encrypt) {
        Keys k;
        C::LoadKeys(k, context->encryptKeys, context->keySizeCode);
        if (s == kBlockBytes) {
            Block r = C::Load(context->chain);
            if (feedback == Feedback::CipherText && !encrypt) {
                InGroups<CfbDecryptOp>(k, r, out, in, n);
            } else {
                for (std::size_t i = 0; i < n; i += kBlockBytes) {
                    const Block input = C::Load(in + i);
                    const Block o = C::Encrypt(k, r);
                    const Block result = C::Xor(input, o);
                    C::Store(out + i, result);
                    r = feedback == Feedback::CipherOutput ? o : result;
                }
            }
            C::Store(context->chain, r);
            return;
        }
        unsigned char r[kBlockBytes];
        std::memcpy(r, context->chain, sizeof r);
        for (std::size_t i = 0; i < n; i += s) {
            unsigned char input[kBlockBytes];
            unsigned char o[kBlockBytes];
            unsigned char result[kBlockBytes];
            std::memcpy(input, in + i, s);
            C::Store(o, C::Encrypt(k, C::Load(r)));
            for (std::size_t j = 0; j < s; ++j) result[j] = static_cast<unsigned char>(input[j] ^ o[j]);
            std::memcpy(out + i, result, s);
            const unsigned char* entering =
                feedback == Feedback::CipherOutput ? o : (encrypt ? result : input);
            std::memmove(r, r + s, sizeof r - s);
            std::memcpy(r + sizeof r - s, entering, s);
        }
        std::memcpy(context->chain, r, sizeof r);
    }
};

// The engine's table; name, expandKey's S-box and buildDecryptKeys come from the engine itself.
template <class C>
constexpr sobrel::detail::Engine MakeEngine(const char* name,
                                            void (*buildDecryptKeys)(std::uint32_t*,
                                                                     const std::uint32_t*, int)) {
    using L = Loops<C>;
    return {name,
            &L::ExpandKey,
            buildDecryptKeys,
            &L::template Ecb<true>,
            &L::template Ecb<false>,
            &L::CbcEncrypt,
            &L::CbcDecrypt,
            &L::template Pcbc<true>,
            &L::template Pcbc<false>,
            &L::Counter,
            &L::Segmented};
}

}  // namespace
