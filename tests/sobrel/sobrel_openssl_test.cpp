// Cross-checks against OpenSSL's EVP for every mode that OpenSSL has: random keys of every size,
// random IVs, random whole-unit lengths, each message cut at random points into several calls.
// After every call the output and the chaining register must equal OpenSSL's.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "sobrel_reference.h"

namespace sobrel_test {
namespace {

// One row per mode that OpenSSL has. Each row holds the library's encrypt and decrypt functions
// for it, the OpenSSL cipher getter by key-size code, and whether a running register can be read
// back from OpenSSL.
struct EvpMode {
    const char* name;
    Fn encrypt;
    Fn decrypt;
    int feedbackSize;  // also the unit that lengths and cut points are multiples of
    const EVP_CIPHER* (*cipher)(int keySizeCode);
    bool hasRegister;  // ECB keeps no chaining register
};

// Lets gtest name a row by its name in failure messages instead of dumping its bytes.
void PrintTo(const EvpMode& m, std::ostream* os) { *os << m.name; }

// Key-size code 0 gives AES-128, 1 gives AES-192 and any other value AES-256; the test only draws
// 0 to 2.
const EVP_CIPHER* Ecb(int c) { return c == 0 ? EVP_aes_128_ecb() : c == 1 ? EVP_aes_192_ecb() : EVP_aes_256_ecb(); }
const EVP_CIPHER* Cbc(int c) { return c == 0 ? EVP_aes_128_cbc() : c == 1 ? EVP_aes_192_cbc() : EVP_aes_256_cbc(); }
const EVP_CIPHER* Cfb8(int c) { return c == 0 ? EVP_aes_128_cfb8() : c == 1 ? EVP_aes_192_cfb8() : EVP_aes_256_cfb8(); }
const EVP_CIPHER* Cfb128(int c) { return c == 0 ? EVP_aes_128_cfb128() : c == 1 ? EVP_aes_192_cfb128() : EVP_aes_256_cfb128(); }
const EVP_CIPHER* Ofb(int c) { return c == 0 ? EVP_aes_128_ofb() : c == 1 ? EVP_aes_192_ofb() : EVP_aes_256_ofb(); }
const EVP_CIPHER* Ctr(int c) { return c == 0 ? EVP_aes_128_ctr() : c == 1 ? EVP_aes_192_ctr() : EVP_aes_256_ctr(); }

class OpenSslCrossCheck : public ::testing::TestWithParam<EvpMode> {};

// Random cut points (multiples of unit) splitting total bytes into calls.
std::vector<int> CutInto(int total, int unit, std::mt19937& rng) {
    // Each step takes either one unit (one time in four) or a uniform 1 to left/unit units. Total
    // and every take are multiples of unit, so left stays a multiple and the loop ends at exactly
    // zero. Example: total 48 and unit 16 start with 16, 32 or 48.
    std::vector<int> lengths;
    int left = total;
    while (left > 0) {
        const int units = std::uniform_int_distribution<int>(1, left / unit)(rng);
        // Favour short calls now and then so that single-unit calls show up often.
        const int take = (rng() % 4 == 0) ? unit : units * unit;
        lengths.push_back(take);
        left -= take;
    }
    return lengths;
}

TEST_P(OpenSslCrossCheck, RandomKeysLengthsAndSplits) {
    const EvpMode& m = GetParam();
    // Seeded from the row, so a failing round repeats on every run. The feedback-size term keeps
    // CFB8 and CFB128 apart, since they share the same Fn values.
    std::mt19937 rng(0x5EB2E1u + static_cast<unsigned>(m.feedbackSize) * 7u +
                     static_cast<unsigned>(m.encrypt) * 131u);
    auto byte = [&rng] { return static_cast<unsigned char>(rng()); };

    for (int round = 0; round < 150; ++round) {
        const int code = static_cast<int>(rng() % 3);
        // Even rounds encrypt and odd rounds decrypt, each with a fresh key, IV and message.
        const bool encrypt = round % 2 == 0;
        const Fn fn = encrypt ? m.encrypt : m.decrypt;
        Bytes key(static_cast<std::size_t>(KeyBytes(code)));
        Bytes iv(16);
        std::generate(key.begin(), key.end(), byte);
        std::generate(iv.begin(), iv.end(), byte);
        // CFB8 draws 1 to 200 bytes; the 16-byte modes draw 1 to 40 blocks, which is 16 to 640
        // bytes.
        const int units = std::uniform_int_distribution<int>(1, m.feedbackSize == 1 ? 200 : 40)(rng);
        const int total = units * m.feedbackSize;
        Bytes message(static_cast<std::size_t>(total));
        std::generate(message.begin(), message.end(), byte);
        SCOPED_TRACE("round " + std::to_string(round) + " key " + ToHex(key) + " iv " + ToHex(iv));

        EVP_CIPHER_CTX* evp = EVP_CIPHER_CTX_new();
        ASSERT_EQ(EVP_CipherInit_ex(evp, m.cipher(code), nullptr, key.data(),
                                    m.hasRegister ? iv.data() : nullptr, encrypt ? 1 : 0), 1);
        // With padding off and whole-unit lengths, each update returns exactly len bytes, which
        // the n == len check below relies on.
        EVP_CIPHER_CTX_set_padding(evp, 0);

        AesContext ctx;
        // The library gets the same key and IV; its mode code and feedback size follow the row.
        AesSetKey(&ctx, code, ModeCodeFor(fn), key.data(), iv.data());
        AesSetFeedbackSize(&ctx, m.feedbackSize);

        int offset = 0;
        for (const int len : CutInto(total, m.feedbackSize, rng)) {
            // A copy of exactly len bytes is enough because whole-unit lengths leave nothing to
            // pad. OpenSSL reads the untouched message, so whatever the library writes into in
            // cannot reach it.
            Bytes in(message.begin() + offset, message.begin() + offset + len);
            Bytes out(static_cast<std::size_t>(len));
            CallSobrel(fn, &ctx, out.data(), in.data(), len);

            Bytes expected(static_cast<std::size_t>(len));
            int n = 0;
            ASSERT_EQ(EVP_CipherUpdate(evp, expected.data(), &n, message.data() + offset, len), 1);
            ASSERT_EQ(n, len);
            ASSERT_EQ(ToHex(out), ToHex(expected)) << FnName(fn) << " call at " << offset << "+" << len;

            unsigned char evpRegister[16];
            if (m.hasRegister) {
                ASSERT_EQ(EVP_CIPHER_CTX_get_updated_iv(evp, evpRegister, 16), 1);
            } else {
                // For ECB the library's register must still hold the IV given to AesSetKey after
                // every call.
                std::memcpy(evpRegister, iv.data(), 16);  // ECB leaves the register alone
            }
            ASSERT_EQ(ToHex(ctx.chain, 16), ToHex(evpRegister, 16))
                << FnName(fn) << " register after the call at " << offset << "+" << len;
            offset += len;
        }
        EVP_CIPHER_CTX_free(evp);
    }
}

// There are six rows, and CFB8 and CFB128 call the same library functions, differing only in
// feedback size.
INSTANTIATE_TEST_SUITE_P(
    EveryEvpMode, OpenSslCrossCheck,
    ::testing::Values(EvpMode{"ECB", Fn::EncryptECB, Fn::DecryptECB, 16, Ecb, false},
                      EvpMode{"CBC", Fn::EncryptCBC, Fn::DecryptCBC, 16, Cbc, true},
                      EvpMode{"CFB8", Fn::EncryptCFB, Fn::DecryptCFB, 1, Cfb8, true},
                      EvpMode{"CFB128", Fn::EncryptCFB, Fn::DecryptCFB, 16, Cfb128, true},
                      EvpMode{"OFB", Fn::EncryptOFB, Fn::DecryptOFB, 16, Ofb, true},
                      EvpMode{"CTR", Fn::EncryptCRT, Fn::DecryptCRT, 16, Ctr, true}),
    [](const ::testing::TestParamInfo<EvpMode>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sobrel_test
