// The AES-NI engine: every round is one AESENC or AESDEC instruction, the decryption keys come
// from AESIMC and the key expansion's S-box from AESKEYGENASSIST. The parallel modes (ECB, CBC
// decryption, counter mode, CFB decryption) keep eight blocks in flight, which hides the
// instructions' latency; the chaining modes run one block at a time, as they must.
//
// Only the functions of this file carry the target attribute that lets the compiler emit AES and
// SSE4.1 instructions, and they run only after the processor has been asked whether it has them,
// so the library still loads and runs on a processor without them.
#include "sobrel/aes_engine.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

#define SOBREL_ENGINE_TARGET __attribute__((target("aes,sse4.1")))
#include "sobrel/aes_engine_loops.h"

namespace {

using sobrel::detail::Engine;

struct AesNi {
    using Block = __m128i;
    static constexpr int kWidth = 8;
    static constexpr bool kShortGroupByBlocks = true;

    // The round keys stay in the context: each round reads its key straight from there.
    struct Keys {
        const __m128i* k;
        int rounds;
    };

    // The counter block with its bytes reversed: a little-endian 128-bit number, which the
    // 64-bit vector additions can advance.
    struct Counter {
        __m128i value;
    };

    SOBREL_ENGINE_TARGET static Block Load(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    SOBREL_ENGINE_TARGET static void Store(unsigned char* p, Block b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b);
    }

    SOBREL_ENGINE_TARGET static Block Xor(Block a, Block b) { return _mm_xor_si128(a, b); }

    // The context's words are little-endian loads of the key bytes, so on this processor a round
    // key's four words are its sixteen bytes in order, as the instructions want them.
    SOBREL_ENGINE_TARGET static void LoadKeys(Keys& k, const std::uint32_t* words,
                                              std::int32_t code) {
        k.k = reinterpret_cast<const __m128i*>(words);
        k.rounds = RoundsOfCode(code);
    }

    SOBREL_ENGINE_TARGET static __m128i Key(const Keys& k, int r) { return _mm_loadu_si128(k.k + r); }

    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static __m128i Round(__m128i b, __m128i key) {
        if constexpr (Encrypting) {
            return _mm_aesenc_si128(b, key);
        } else {
            return _mm_aesdec_si128(b, key);
        }
    }

    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static __m128i LastRound(__m128i b, __m128i key) {
        if constexpr (Encrypting) {
            return _mm_aesenclast_si128(b, key);
        } else {
            return _mm_aesdeclast_si128(b, key);
        }
    }

    // The decryption keys are those of the equivalent inverse cipher, which is what AESDEC runs.
    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static Block One(const Keys& k, Block b) {
        b = _mm_xor_si128(b, Key(k, 0));
        for (int r = 1; r < k.rounds; ++r) b = Round<Encrypting>(b, Key(k, r));
        return LastRound<Encrypting>(b, Key(k, k.rounds));
    }

    template <bool Encrypting>
    SOBREL_ENGINE_TARGET static void Wide(const Keys& k, Block* b) {
        const __m128i first = Key(k, 0);
        SOBREL_UNROLL
        for (int j = 0; j < kWidth; ++j) b[j] = _mm_xor_si128(b[j], first);
        for (int r = 1; r < k.rounds; ++r) {
            const __m128i key = Key(k, r);
            SOBREL_UNROLL
            for (int j = 0; j < kWidth; ++j) b[j] = Round<Encrypting>(b[j], key);
        }
        const __m128i last = Key(k, k.rounds);
        SOBREL_UNROLL
        for (int j = 0; j < kWidth; ++j) b[j] = LastRound<Encrypting>(b[j], last);
    }

    SOBREL_ENGINE_TARGET static Block Encrypt(const Keys& k, Block b) { return One<true>(k, b); }
    SOBREL_ENGINE_TARGET static Block Decrypt(const Keys& k, Block b) { return One<false>(k, b); }
    SOBREL_ENGINE_TARGET static void EncryptWide(const Keys& k, Block* b) { Wide<true>(k, b); }
    SOBREL_ENGINE_TARGET static void DecryptWide(const Keys& k, Block* b) { Wide<false>(k, b); }

    SOBREL_ENGINE_TARGET static __m128i Reverse(__m128i v) {
        return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    }

    SOBREL_ENGINE_TARGET static Counter LoadCounter(const unsigned char* p) {
        return {Reverse(Load(p))};
    }

    SOBREL_ENGINE_TARGET static void StoreCounter(unsigned char* p, const Counter& c) {
        Store(p, Reverse(c.value));
    }

    // One step of the 128-bit counter, the carry running from the low half into the high one.
    SOBREL_ENGINE_TARGET static __m128i Increment(__m128i v) {
        const std::uint64_t low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)) + 1;
        const std::uint64_t high =
            static_cast<std::uint64_t>(_mm_extract_epi64(v, 1)) + (low == 0 ? 1 : 0);
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    }

    SOBREL_ENGINE_TARGET static Block NextCounter(Counter& c) {
        const Block b = Reverse(c.value);
        c.value = Increment(c.value);
        return b;
    }

    SOBREL_ENGINE_TARGET static void NextCounters(Counter& c, Block* b) {
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(c.value));
        if (low > UINT64_MAX - kWidth) {
            SOBREL_UNROLL
            for (int j = 0; j < kWidth; ++j) b[j] = NextCounter(c);
            return;
        }
        // No carry into the high half within the group: plain additions.
        SOBREL_UNROLL
        for (int j = 0; j < kWidth; ++j) b[j] = Reverse(_mm_add_epi64(c.value, _mm_set_epi64x(0, j)));
        c.value = _mm_add_epi64(c.value, _mm_set_epi64x(0, kWidth));
    }

    // AESKEYGENASSIST substitutes the bytes of the word in lane 1 into lane 0.
    SOBREL_ENGINE_TARGET static std::uint32_t SubWord(std::uint32_t w) {
        const __m128i v = _mm_set1_epi32(static_cast<int>(w));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_aeskeygenassist_si128(v, 0)));
    }
};

SOBREL_ENGINE_TARGET void BuildDecryptKeys(std::uint32_t* d, const std::uint32_t* e, int nr) {
    auto* out = reinterpret_cast<__m128i*>(d);
    const auto* in = reinterpret_cast<const __m128i*>(e);
    _mm_storeu_si128(out, _mm_loadu_si128(in + nr));
    _mm_storeu_si128(out + nr, _mm_loadu_si128(in));
    for (int j = 1; j < nr; ++j) _mm_storeu_si128(out + j, _mm_aesimc_si128(_mm_loadu_si128(in + nr - j)));
}

bool ProcessorHasAesNi() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    return (c & bit_AES) != 0 && (c & bit_SSE4_1) != 0 && (c & bit_SSSE3) != 0;
}

const Engine kAesNiEngine = MakeEngine<AesNi>("AES-NI", &BuildDecryptKeys);

}  // namespace

namespace sobrel::detail {

const Engine* AesNiEngine() { return ProcessorHasAesNi() ? &kAesNiEngine : nullptr; }

}  // namespace sobrel::detail

#else

namespace sobrel::detail {

const Engine* AesNiEngine() { return nullptr; }

}  // namespace sobrel::detail

#endif
