// The contract of the interface beyond the cipher itself: key set-up rules, how far each function
// reads, pads and writes, in-place use, what the context looks like after a call, the guards
// against bad sizes and lengths, and that the exports can be found by name in libsobrel.so.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "sobrel_reference.h"

extern "C" int SobrelCHeaderCheck(void);

namespace sobrel_test {
namespace {

const Bytes kKey256 = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes kIv = FromHex("000102030405060708090a0b0c0d0e0f");

Bytes ContextBytes(const AesContext& ctx) {
    const auto* p = reinterpret_cast<const unsigned char*>(&ctx);
    return Bytes(p, p + sizeof ctx);
}

// ---------------------------------------------------------------------------------------------
// Key set-up.

struct KeySizeRow {
    int code;
    int storedCode;
    unsigned nk;
    unsigned nr;
};

class KeySizeCode : public ::testing::TestWithParam<KeySizeRow> {};

TEST_P(KeySizeCode, SetsCodeNkNrAndFeedbackSize) {
    const KeySizeRow& row = GetParam();
    AesContext ctx;
    std::memset(&ctx, 0x77, sizeof ctx);
    ctx.feedbackSize = 3;
    AesSetKey(&ctx, row.code, SOBREL_MODE_CBC, kKey256.data(), kIv.data());
    EXPECT_EQ(ctx.keySizeCode, row.storedCode);
    EXPECT_EQ(ctx.nk, row.nk);
    EXPECT_EQ(ctx.nr, row.nr);
    EXPECT_EQ(ctx.feedbackSize, 16);
    EXPECT_EQ(ToHex(ctx.chain, 16), ToHex(kIv));
}

INSTANTIATE_TEST_SUITE_P(Codes, KeySizeCode,
                         ::testing::Values(KeySizeRow{0, 0, 4, 10}, KeySizeRow{1, 1, 6, 12},
                                           KeySizeRow{2, 2, 8, 14},
                                           // unknown codes fall back to AES-128
                                           KeySizeRow{7, 0, 4, 10}, KeySizeRow{-1, 0, 4, 10},
                                           KeySizeRow{3, 0, 4, 10}));

TEST(KeySetUp, UnknownCodeUsesTheFirst16KeyBytesAsAes128) {
    AesContext unknown;
    AesContext aes128;
    AesSetKey(&unknown, 7, SOBREL_MODE_ECB, kKey256.data(), nullptr);
    AesSetKey(&aes128, SOBREL_AES128, SOBREL_MODE_ECB, kKey256.data(), nullptr);
    EXPECT_EQ(ToHex(ContextBytes(unknown).data(), 44 * 4), ToHex(ContextBytes(aes128).data(), 44 * 4));
    unsigned char block[16] = {1, 2, 3};
    unsigned char a[16];
    unsigned char b[16];
    AesEncryptECB(&unknown, a, block, 16);
    AesEncryptECB(&aes128, b, block, 16);
    EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
}

TEST(KeySetUp, NullIvZeroesTheRegisterAndSetInitVectorCopiesOrZeroes) {
    AesContext ctx;
    std::memset(&ctx, 0x55, sizeof ctx);
    AesSetKey(&ctx, SOBREL_AES128, SOBREL_MODE_CBC, kKey256.data(), nullptr);
    EXPECT_EQ(ToHex(ctx.chain, 16), std::string(32, '0'));
    AesSetInitVector(&ctx, kIv.data());
    EXPECT_EQ(ToHex(ctx.chain, 16), ToHex(kIv));
    AesSetInitVector(&ctx, nullptr);
    EXPECT_EQ(ToHex(ctx.chain, 16), std::string(32, '0'));
}

class ModeCode : public ::testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(ModeCode, DecidesWhetherDecryptionKeysAreBuilt) {
    const auto [modeCode, builds] = GetParam();
    AesContext ctx;
    std::memset(&ctx, 0x3C, sizeof ctx);
    AesSetKey(&ctx, SOBREL_AES256, modeCode, kKey256.data(), nullptr);
    const bool untouched = std::all_of(std::begin(ctx.decryptKeys), std::end(ctx.decryptKeys),
                                       [](std::uint32_t w) { return w == 0x3C3C3C3Cu; });
    EXPECT_EQ(untouched, !builds);
}

INSTANTIATE_TEST_SUITE_P(Codes, ModeCode,
                         ::testing::Values(std::pair{0, true}, std::pair{1, true}, std::pair{2, true},
                                           std::pair{-1, true}, std::pair{INT_MIN, true},
                                           std::pair{3, false}, std::pair{5, false},
                                           std::pair{INT_MAX, false}));

// ---------------------------------------------------------------------------------------------
// Tails: how far each function pads the input and writes the output for a length that is not a
// whole number of units. Buffers are 48 bytes; input bytes are never zero to begin with.

struct TailRow {
    Fn fn;
    int feedbackSize;
    int len;
    int paddedTo;  // input bytes len..paddedTo-1 become zero
    int written;   // output bytes 0..written-1 are written, the rest untouched
};

void PrintTo(const TailRow& r, std::ostream* os) {
    *os << FnName(r.fn) << " s=" << r.feedbackSize << " len=" << r.len;
}

class TailRule : public ::testing::TestWithParam<TailRow> {};

TEST_P(TailRule, PadsAndWritesExactlyThisFar) {
    const TailRow& row = GetParam();
    Bytes original(48);
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<unsigned char>(0x31 + 7 * i);

    Reference ref(SOBREL_AES256, kKey256.data(), kIv.data());
    ref.SetFeedbackSize(row.feedbackSize);
    Bytes refIn = original;
    Bytes refOut(48);
    ref.Run(row.fn, refOut.data(), refIn.data(), row.len);

    for (const unsigned char untouched : {0x00, 0xFF}) {
        AesContext ctx;
        AesSetKey(&ctx, SOBREL_AES256, ModeCodeFor(row.fn), kKey256.data(), kIv.data());
        AesSetFeedbackSize(&ctx, row.feedbackSize);
        Bytes in = original;
        Bytes out(48, untouched);
        CallSobrel(row.fn, &ctx, out.data(), in.data(), row.len);

        Bytes expectedIn = original;
        std::fill(expectedIn.begin() + row.len, expectedIn.begin() + row.paddedTo, 0);
        EXPECT_EQ(ToHex(in), ToHex(expectedIn));
        Bytes expectedOut(48, untouched);
        std::copy(refOut.begin(), refOut.begin() + row.written, expectedOut.begin());
        EXPECT_EQ(ToHex(out), ToHex(expectedOut));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TailRule,
    ::testing::Values(
        // fn               s   len padded written
        TailRow{Fn::EncryptECB, 16, 20, 32, 32},
        TailRow{Fn::DecryptECB, 16, 20, 20, 32},   // bytes 20-31 deciphered as they stand
        TailRow{Fn::EncryptCBC, 16, 20, 32, 32},
        TailRow{Fn::DecryptCBC, 16, 20, 20, 32},
        TailRow{Fn::EncryptPCBC, 16, 20, 32, 32},
        TailRow{Fn::DecryptPCBC, 16, 20, 32, 32},  // the ciphertext buffer is padded too
        TailRow{Fn::EncryptCRT, 16, 20, 32, 32},   // output 20-31: keystream
        TailRow{Fn::DecryptCRT, 16, 20, 20, 32},
        TailRow{Fn::EncryptCFB, 1, 20, 20, 20},
        TailRow{Fn::DecryptCFB, 1, 20, 20, 20},
        TailRow{Fn::EncryptCFB, 3, 20, 21, 21},
        TailRow{Fn::DecryptCFB, 3, 20, 20, 21},
        TailRow{Fn::EncryptOFB, 3, 20, 21, 21},
        TailRow{Fn::DecryptOFB, 3, 20, 20, 21},    // seven segments
        TailRow{Fn::EncryptCFB, 16, 20, 32, 32},
        TailRow{Fn::DecryptOFB, 16, 20, 20, 32},
        TailRow{Fn::EncryptOFB, 5, 20, 20, 20},    // already whole segments
        TailRow{Fn::EncryptECB, 16, 32, 32, 32},
        TailRow{Fn::EncryptCBC, 16, 1, 16, 16},
        TailRow{Fn::EncryptCFB, 15, 16, 30, 30}),
    [](const ::testing::TestParamInfo<TailRow>& info) {
        const TailRow& r = info.param;
        return std::string(FnName(r.fn)) + "_s" + std::to_string(r.feedbackSize) + "_len" +
               std::to_string(r.len);
    });

// A length of zero or less does nothing at all, in every function.
class NonPositiveLength : public ::testing::TestWithParam<std::tuple<Fn, int>> {};

TEST_P(NonPositiveLength, TouchesNothing) {
    const auto [fn, len] = GetParam();
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES128, ModeCodeFor(fn), kKey256.data(), kIv.data());
    AesSetFeedbackSize(&ctx, 3);
    const Bytes before = ContextBytes(ctx);
    Bytes in(32, 0x42);
    Bytes out(32, 0x24);
    CallSobrel(fn, &ctx, out.data(), in.data(), len);
    EXPECT_EQ(ToHex(ContextBytes(ctx)), ToHex(before));
    EXPECT_EQ(in, Bytes(32, 0x42));
    EXPECT_EQ(out, Bytes(32, 0x24));
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, NonPositiveLength,
                         ::testing::Combine(::testing::ValuesIn(kAllFns),
                                            ::testing::Values(0, -1, -16, INT_MIN)));

// ---------------------------------------------------------------------------------------------
// AesRoundSize.

struct RoundRow {
    int n;
    int unit;
    int expected;
};

class RoundSize : public ::testing::TestWithParam<RoundRow> {};

TEST_P(RoundSize, Rounds) {
    EXPECT_EQ(AesRoundSize(GetParam().n, GetParam().unit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundSize,
    ::testing::Values(RoundRow{0, 16, 0}, RoundRow{1, 16, 16}, RoundRow{16, 16, 16},
                      RoundRow{17, 16, 32}, RoundRow{5, 3, 6}, RoundRow{20, 1, 20},
                      RoundRow{-5, 16, 16},  // truncating division, then one unit more
                      RoundRow{INT_MAX - 15, 16, INT_MAX - 15},
                      // guarded: a zero unit, and results an int cannot hold, give n back
                      RoundRow{37, 0, 37}, RoundRow{0, 0, 0}, RoundRow{INT_MAX, 16, INT_MAX},
                      RoundRow{INT_MAX - 14, 16, INT_MAX - 14}, RoundRow{INT_MIN, -1, INT_MIN}));

// ---------------------------------------------------------------------------------------------
// In place: the output buffer is the input buffer, or starts a little before it. Three calls in a
// row with ragged lengths, so the chaining values taken in place carry over too.

struct InPlaceRow {
    Fn fn;
    int feedbackSize;
    int outputOffset;  // where out starts relative to in (0: the same buffer)
};

void PrintTo(const InPlaceRow& r, std::ostream* os) {
    *os << FnName(r.fn) << " s=" << r.feedbackSize << " offset=" << r.outputOffset;
}

std::vector<InPlaceRow> InPlaceRows() {
    std::vector<InPlaceRow> rows;
    for (Fn fn : kAllFns) {
        for (int s : IsSegmented(fn) ? std::vector<int>{1, 3, 4, 16} : std::vector<int>{16}) {
            for (int offset : {0, -1, -16}) rows.push_back({fn, s, offset});
        }
    }
    return rows;
}

class InPlace : public ::testing::TestWithParam<InPlaceRow> {};

TEST_P(InPlace, GivesTheSameResultAsSeparateBuffers) {
    const InPlaceRow& row = GetParam();
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES192, ModeCodeFor(row.fn), kKey256.data(), kIv.data());
    AesSetFeedbackSize(&ctx, row.feedbackSize);
    Reference ref(SOBREL_AES192, kKey256.data(), kIv.data());
    ref.SetFeedbackSize(row.feedbackSize);
    std::mt19937 rng(static_cast<unsigned>(row.fn) * 31u + static_cast<unsigned>(row.feedbackSize));

    // Short calls, and calls long enough for whole groups of blocks processed side by side.
    for (const int len : {37, 16, 5, 200, 131}) {
        const std::size_t written = ShapeOf(row.fn, row.feedbackSize, len).processed;
        Bytes message(written);
        std::generate(message.begin(), message.end(), [&rng] { return static_cast<unsigned char>(rng()); });
        Bytes refIn = message;
        Bytes expected(message.size());
        ref.Run(row.fn, expected.data(), refIn.data(), len);

        Bytes buffer(64 + message.size());
        unsigned char* in = buffer.data() + 32;
        unsigned char* out = in + row.outputOffset;
        std::copy(message.begin(), message.end(), in);
        CallSobrel(row.fn, &ctx, out, in, len);
        ASSERT_EQ(ToHex(out, written), ToHex(expected.data(), written)) << "len " << len;
        ASSERT_EQ(ToHex(ctx.chain, 16), ToHex(ref.Chain().data(), 16)) << "len " << len;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, InPlace, ::testing::ValuesIn(InPlaceRows()),
                         [](const ::testing::TestParamInfo<InPlaceRow>& info) {
                             const InPlaceRow& r = info.param;
                             return std::string(FnName(r.fn)) + "_s" + std::to_string(r.feedbackSize) +
                                    (r.outputOffset == 0 ? "_same" : "_before" + std::to_string(-r.outputOffset));
                         });

// ---------------------------------------------------------------------------------------------
// What the context looks like after data calls.

struct CounterRow {
    const char* before;
    const char* afterThreeBlocks;
};

class CounterCarry : public ::testing::TestWithParam<CounterRow> {};

TEST_P(CounterCarry, RunsAcrossAllSixteenBytes) {
    AesContext ctx;
    const Bytes start = FromHex(GetParam().before);
    AesSetKey(&ctx, SOBREL_AES128, SOBREL_MODE_CRT, kKey256.data(), start.data());
    Bytes in(48, 0);
    Bytes out(48);
    AesEncryptCRT(&ctx, out.data(), in.data(), 48);
    EXPECT_EQ(ToHex(ctx.chain, 16), GetParam().afterThreeBlocks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CounterCarry,
    ::testing::Values(CounterRow{"000000000000000000000000ffffffff", "00000000000000000000000100000002"},
                      CounterRow{"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000002"},
                      CounterRow{"00000000000000000000000000ff00ff", "00000000000000000000000000ff0102"},
                      CounterRow{"00ffffffffffffffffffffffffffffff", "01000000000000000000000000000002"}));

// Long calls whose carries fall inside a group of blocks enciphered side by side: out of the low
// 64 bits into the high ones, and the wrap of all 128. The keystream is checked against the
// reference block by block, the register against the typed value.
struct LongCounterRow {
    const char* before;
    int blocks;
    const char* after;
};

class CounterCarryInLongCalls : public ::testing::TestWithParam<LongCounterRow> {};

TEST_P(CounterCarryInLongCalls, KeystreamAndRegister) {
    const LongCounterRow& row = GetParam();
    const Bytes start = FromHex(row.before);
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES128, SOBREL_MODE_CRT, kKey256.data(), start.data());
    Reference ref(SOBREL_AES128, kKey256.data(), start.data());
    Bytes in(static_cast<std::size_t>(row.blocks) * 16);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7 + 3);
    Bytes refIn = in;
    Bytes out(in.size());
    Bytes expected(in.size());
    AesEncryptCRT(&ctx, out.data(), in.data(), static_cast<int>(in.size()));
    ref.Run(Fn::EncryptCRT, expected.data(), refIn.data(), static_cast<int>(refIn.size()));
    EXPECT_EQ(ToHex(out), ToHex(expected));
    EXPECT_EQ(ToHex(ctx.chain, 16), row.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CounterCarryInLongCalls,
    ::testing::Values(
        LongCounterRow{"0000000000000000fffffffffffffffd", 16, "0000000000000001000000000000000d"},
        LongCounterRow{"0000000000000000fffffffffffffff9", 8, "00000000000000010000000000000001"},
        LongCounterRow{"fffffffffffffffffffffffffffffffa", 20, "0000000000000000000000000000000e"},
        LongCounterRow{"00000000000000fffffffffffffffff0", 33, "00000000000001000000000000000011"}));

TEST(ContextAfterCalls, EcbChangesNothingAndCbcOnlyTheRegister) {
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES256, SOBREL_MODE_CBC, kKey256.data(), kIv.data());
    const Bytes before = ContextBytes(ctx);
    Bytes in(64, 0x11);
    Bytes out(64);
    AesEncryptECB(&ctx, out.data(), in.data(), 64);
    AesDecryptECB(&ctx, out.data(), in.data(), 64);
    EXPECT_EQ(ToHex(ContextBytes(ctx)), ToHex(before));

    AesEncryptCBC(&ctx, out.data(), in.data(), 64);
    Bytes after = ContextBytes(ctx);
    EXPECT_EQ(ToHex(after.data() + 480, 16), ToHex(out.data() + 48, 16));
    std::copy(before.begin() + 480, before.begin() + 496, after.begin() + 480);  // words 120-123
    EXPECT_EQ(ToHex(after), ToHex(before));
}

TEST(ContextAfterCalls, SplitCallsContinueOneStream) {
    // A CFB-8 stream cut into 5 + 11 bytes, and counter mode into 16 + 16, match one call each.
    struct Split { Fn fn; int feedbackSize; std::vector<int> parts; };
    for (const Split& split : {Split{Fn::EncryptCFB, 1, {5, 11}}, Split{Fn::EncryptCRT, 16, {16, 16}},
                               Split{Fn::EncryptCBC, 16, {16, 16}}}) {
        int total = 0;
        for (int p : split.parts) total += p;
        Bytes message(static_cast<std::size_t>(total));
        for (int i = 0; i < total; ++i) message[i] = static_cast<unsigned char>(i * 13 + 1);
        AesContext whole;
        AesContext pieces;
        for (AesContext* c : {&whole, &pieces}) {
            AesSetKey(c, SOBREL_AES128, ModeCodeFor(split.fn), kKey256.data(), kIv.data());
            AesSetFeedbackSize(c, split.feedbackSize);
        }
        Bytes in = message;
        Bytes expected(message.size());
        CallSobrel(split.fn, &whole, expected.data(), in.data(), total);
        Bytes out(message.size());
        int offset = 0;
        for (int p : split.parts) {
            Bytes part(message.begin() + offset, message.begin() + offset + p);
            CallSobrel(split.fn, &pieces, out.data() + offset, part.data(), p);
            offset += p;
        }
        EXPECT_EQ(ToHex(out), ToHex(expected)) << FnName(split.fn);
        EXPECT_EQ(ToHex(pieces.chain, 16), ToHex(whole.chain, 16)) << FnName(split.fn);
    }
}

// ---------------------------------------------------------------------------------------------
// Guards. A feedback size outside 1..16 is stored as given, but CFB and OFB then do nothing (a
// zero size never advanced, and sizes above 16 wrote past the block and the register). The
// buffers are exactly len bytes, so under AddressSanitizer any access past them fails the test.

class FeedbackSizeOutOfRange : public ::testing::TestWithParam<std::tuple<Fn, int>> {};

TEST_P(FeedbackSizeOutOfRange, IsStoredButCfbAndOfbDoNothing) {
    const auto [fn, size] = GetParam();
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES128, SOBREL_MODE_CFB, kKey256.data(), kIv.data());
    AesSetFeedbackSize(&ctx, size);
    EXPECT_EQ(ctx.feedbackSize, size);
    const Bytes before = ContextBytes(ctx);
    Bytes in(20, 0x42);
    Bytes out(20, 0x24);
    CallSobrel(fn, &ctx, out.data(), in.data(), 20);
    EXPECT_EQ(ToHex(ContextBytes(ctx)), ToHex(before));
    EXPECT_EQ(in, Bytes(20, 0x42));
    EXPECT_EQ(out, Bytes(20, 0x24));
}

INSTANTIATE_TEST_SUITE_P(
    CfbAndOfb, FeedbackSizeOutOfRange,
    ::testing::Combine(::testing::Values(Fn::EncryptCFB, Fn::DecryptCFB, Fn::EncryptOFB, Fn::DecryptOFB),
                       ::testing::Values(0, 17, 32, -1, -16, INT_MIN, INT_MAX)));

// A length whose rounded length an int cannot hold is refused: nothing is padded, read or written.
class OverflowingLength : public ::testing::TestWithParam<std::tuple<Fn, int, int>> {};

TEST_P(OverflowingLength, IsRefused) {
    const auto [fn, feedbackSize, len] = GetParam();
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES256, ModeCodeFor(fn), kKey256.data(), kIv.data());
    AesSetFeedbackSize(&ctx, feedbackSize);
    const Bytes before = ContextBytes(ctx);
    Bytes in(16, 0x42);
    Bytes out(16, 0x24);
    CallSobrel(fn, &ctx, out.data(), in.data(), len);
    EXPECT_EQ(ToHex(ContextBytes(ctx)), ToHex(before));
    EXPECT_EQ(in, Bytes(16, 0x42));
    EXPECT_EQ(out, Bytes(16, 0x24));
}

INSTANTIATE_TEST_SUITE_P(
    BlockModes, OverflowingLength,
    ::testing::Combine(::testing::Values(Fn::EncryptECB, Fn::DecryptECB, Fn::EncryptCBC, Fn::DecryptCBC,
                                         Fn::EncryptPCBC, Fn::DecryptPCBC, Fn::EncryptCRT, Fn::DecryptCRT),
                       ::testing::Values(16), ::testing::Values(INT_MAX, INT_MAX - 14, INT_MAX - 7)));
INSTANTIATE_TEST_SUITE_P(
    SegmentModes, OverflowingLength,
    ::testing::Combine(::testing::Values(Fn::EncryptCFB, Fn::DecryptCFB, Fn::EncryptOFB, Fn::DecryptOFB),
                       ::testing::Values(2, 3, 16), ::testing::Values(INT_MAX)));

// ---------------------------------------------------------------------------------------------
// The library as another program sees it: loaded by file name, functions found by their plain
// names; and the header compiles as C.

TEST(Exports, EveryFunctionIsFoundByItsPlainName) {
    void* lib = dlopen(SOBREL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"AesSetKey", "AesSetInitVector", "AesSetFeedbackSize", "AesRoundSize",
                             "AesEncryptECB", "AesDecryptECB", "AesEncryptCBC", "AesDecryptCBC",
                             "AesEncryptPCBC", "AesDecryptPCBC", "AesEncryptCFB", "AesDecryptCFB",
                             "AesEncryptOFB", "AesDecryptOFB", "AesEncryptCRT", "AesDecryptCRT"}) {
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    // The exports' own types: a call through any other function type is undefined.
    using SetKey = decltype(&AesSetKey);
    using Data = decltype(&AesEncryptECB);
    auto setKey = reinterpret_cast<SetKey>(dlsym(lib, "AesSetKey"));
    auto encrypt = reinterpret_cast<Data>(dlsym(lib, "AesEncryptECB"));
    ASSERT_NE(setKey, nullptr);
    ASSERT_NE(encrypt, nullptr);
    std::uint32_t context[128];  // a caller that knows only "128 words"
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    Bytes out(16);
    auto* asContext = reinterpret_cast<AesContext*>(context);
    setKey(asContext, 0, 0, key.data(), nullptr);
    encrypt(asContext, out.data(), plain.data(), 16);
    EXPECT_EQ(ToHex(out), "69c4e0d86a7b0430d8cdb78070b4c55a");
    dlclose(lib);
}

TEST(Exports, HeaderWorksFromC) { EXPECT_EQ(SobrelCHeaderCheck(), 1); }

}  // namespace
}  // namespace sobrel_test
