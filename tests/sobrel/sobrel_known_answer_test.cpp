// Published known answers: the FIPS-197 Appendix C block examples, the key schedules, and the
// NIST SP 800-38A Appendix F examples of every mode at every key size. Each SP 800-38A row is
// also run through OpenSSL's EVP, so a mistyped vector fails loudly instead of passing quietly.
#define OPENSSL_SUPPRESS_DEPRECATED  // AES_set_*_key: the only way to see OpenSSL's schedules
#include <openssl/aes.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sobrel_reference.h"

namespace sobrel_test {
namespace {

// ---------------------------------------------------------------------------------------------
// FIPS-197 Appendix C: one block, key 000102..., plaintext 00112233...

struct BlockExample {
    // One of the SOBREL_AES128, SOBREL_AES192 or SOBREL_AES256 codes, passed unchanged to
    // AesSetKey.
    int keySizeCode;
    const char* key;
    const char* cipherText;
};

class Fips197Example : public ::testing::TestWithParam<BlockExample> {};

// Deciphers the computed ciphertext again, so the decryption schedule is checked as well as the
// encryption one.
TEST_P(Fips197Example, EnciphersAndDeciphersOneBlock) {
    const BlockExample& e = GetParam();
    const Bytes key = FromHex(e.key);
    Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    AesContext ctx;
    // No IV is given, because ECB chains nothing between blocks.
    AesSetKey(&ctx, e.keySizeCode, SOBREL_MODE_ECB, key.data(), nullptr);

    Bytes out(16);
    AesEncryptECB(&ctx, out.data(), plain.data(), 16);
    EXPECT_EQ(ToHex(out), e.cipherText);

    Bytes back(16);
    AesDecryptECB(&ctx, back.data(), out.data(), 16);
    EXPECT_EQ(ToHex(back), "00112233445566778899aabbccddeeff");
}

INSTANTIATE_TEST_SUITE_P(
    AppendixC, Fips197Example,
    ::testing::Values(
        BlockExample{SOBREL_AES128, "000102030405060708090a0b0c0d0e0f",
                     "69c4e0d86a7b0430d8cdb78070b4c55a"},
        BlockExample{SOBREL_AES192, "000102030405060708090a0b0c0d0e0f1011121314151617",
                     "dda97ca4864cdfe06eaf70a0ec0d7191"},
        BlockExample{SOBREL_AES256,
                     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                     "8ea2b7ca516745bfeafc49904b496089"}));

// ---------------------------------------------------------------------------------------------
// Key schedules, word for word against OpenSSL's. OpenSSL's portable code keeps each word as a
// big-endian load of four key bytes, its x86-64 code as a little-endian one like the context; the
// first key word tells which. OpenSSL's decryption schedule is the equivalent inverse cipher's,
// in the order decryption uses it, as the context's is.

class KeySchedule : public ::testing::TestWithParam<int> {};

TEST_P(KeySchedule, MatchesOpenSslWordForWord) {
    const int code = GetParam();
    // Times eight gives the bit count that AES_set_encrypt_key and AES_set_decrypt_key take. Each
    // key size reads a prefix of the one 32-byte key.
    const int keyBytes = KeyBytes(code);
    // Round-key words are 4 × (nr + 1): 44, 52 and 60 for codes 0, 1 and 2.
    const int words = 4 * (10 + 2 * code + 1);
    const Bytes key = FromHex(
        "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    AES_KEY enc;
    AES_KEY dec;
    // OpenSSL returns 0 on success here, so a failed schedule stops the test before any word is
    // compared.
    ASSERT_EQ(AES_set_encrypt_key(key.data(), keyBytes * 8, &enc), 0);
    ASSERT_EQ(AES_set_decrypt_key(key.data(), keyBytes * 8, &dec), 0);

    // Word 0 is the first four key bytes. A big-endian load gives 0x603deb10 and a little-endian
    // one gives 0x10eb3d60. Any other value fails the next check rather than being compared in an
    // unknown layout.
    const bool bigEndianWords = enc.rd_key[0] == 0x603deb10u;
    ASSERT_TRUE(bigEndianWords || enc.rd_key[0] == 0x10eb3d60u);
    // Swaps big-endian words into the context's little-endian layout and leaves little-endian
    // words as they are.
    auto asContextWord = [bigEndianWords](std::uint32_t w) {
        return bigEndianWords ? __builtin_bswap32(w) : w;
    };

    AesContext ctx;
    // The 0xEE filler makes the words past this key size's schedule recognisable afterwards.
    std::memset(&ctx, 0xEE, sizeof ctx);
    // A CBC mode code is used because this test also reads the decryption schedule, which
    // decryption modes need.
    AesSetKey(&ctx, code, SOBREL_MODE_CBC, key.data(), nullptr);
    for (int i = 0; i < words; ++i) {
        EXPECT_EQ(ctx.encryptKeys[i], asContextWord(enc.rd_key[i])) << "encryption word " << i;
        EXPECT_EQ(ctx.decryptKeys[i], asContextWord(dec.rd_key[i])) << "decryption word " << i;
    }
    // The words that this key size does not use keep what they held.
    for (int i = words; i < 60; ++i) {
        // For code 2 the schedule fills all 60 words and this loop does not run.
        EXPECT_EQ(ctx.encryptKeys[i], 0xEEEEEEEEu) << "encryption word " << i;
        EXPECT_EQ(ctx.decryptKeys[i], 0xEEEEEEEEu) << "decryption word " << i;
    }
}

// The parameter is the key size code itself: 0, 1 or 2.
INSTANTIATE_TEST_SUITE_P(AllKeySizes, KeySchedule, ::testing::Values(0, 1, 2));

TEST(KeySchedule, LastRoundKeyOfTheFips197Aes128Example) {
    const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    AesContext ctx;
    AesSetKey(&ctx, SOBREL_AES128, SOBREL_MODE_ECB, key.data(), nullptr);
    unsigned char last[16];
    // With nr 10, words 40 to 43 hold the last round key. Since the words are little-endian,
    // copying their bytes gives them in FIPS order.
    std::memcpy(last, &ctx.encryptKeys[40], 16);  // little-endian words: bytes in FIPS order
    EXPECT_EQ(ToHex(last, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");
}

// ---------------------------------------------------------------------------------------------
// NIST SP 800-38A Appendix F.

const char* const kPlainText =
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710";
// Indexed by key size code, as SetUp does with e.keySizeCode.
const char* const kKeys[3] = {
    "2b7e151628aed2a6abf7158809cf4f3c",
    "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
    "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
};
const char* const kIv = "000102030405060708090a0b0c0d0e0f";
// Used in place of kIv for CTR only: the IV argument carries the initial counter block.
const char* const kInitialCounter = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

// CFB8 and CFB128 map to the same CFB calls and differ only in feedback size.
enum class Mode { ECB, CBC, CFB8, CFB128, OFB, CTR };

struct ModeExample {
    const char* name;  // the example's number in the appendix
    Mode mode;
    int keySizeCode;
    const char* cipherText;  // of the first plainBytes bytes of kPlainText
    // 64 bytes, four blocks, for every mode except CFB-8, whose examples cover 18 bytes.
    int plainBytes;
};

void PrintTo(const ModeExample& e, std::ostream* os) { *os << e.name; }

// Any code other than 0 or 1 selects the 256-bit cipher.
const EVP_CIPHER* EvpCipher(Mode mode, int code) {
    switch (mode) {
    case Mode::ECB: return code == 0 ? EVP_aes_128_ecb() : code == 1 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case Mode::CBC: return code == 0 ? EVP_aes_128_cbc() : code == 1 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case Mode::CFB8: return code == 0 ? EVP_aes_128_cfb8() : code == 1 ? EVP_aes_192_cfb8() : EVP_aes_256_cfb8();
    case Mode::CFB128: return code == 0 ? EVP_aes_128_cfb128() : code == 1 ? EVP_aes_192_cfb128() : EVP_aes_256_cfb128();
    case Mode::OFB: return code == 0 ? EVP_aes_128_ofb() : code == 1 ? EVP_aes_192_ofb() : EVP_aes_256_ofb();
    case Mode::CTR: return code == 0 ? EVP_aes_128_ctr() : code == 1 ? EVP_aes_192_ctr() : EVP_aes_256_ctr();
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

// Padding is turned off so the output has exactly the input's length. That also holds for the
// 18-byte CFB-8 case, since CFB-8 is a stream mode.
Bytes EvpEncrypt(Mode mode, int code, const Bytes& key, const Bytes& iv, const Bytes& in) {
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    Bytes out(in.size());
    int n = 0;
    const bool ok =
        EVP_EncryptInit_ex(c, EvpCipher(mode, code), nullptr, key.data(),
                           mode == Mode::ECB ? nullptr : iv.data()) == 1 &&
        EVP_CIPHER_CTX_set_padding(c, 0) == 1 &&
        EVP_EncryptUpdate(c, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1;
    // The context is freed before the result is checked, so no path leaks it.
    EVP_CIPHER_CTX_free(c);
    // Any failure or short output gives an empty result. It compares unequal to the typed vector
    // and fails the test.
    if (!ok || n != static_cast<int>(in.size())) return {};
    return out;
}

struct Calls {
    Fn encrypt;
    Fn decrypt;
    int feedbackSize;
};

// CFB-8 runs the CFB calls with feedback size 1, and CFB-128 with 16.
Calls CallsOf(Mode mode) {
    switch (mode) {
    case Mode::ECB: return {Fn::EncryptECB, Fn::DecryptECB, 16};
    case Mode::CBC: return {Fn::EncryptCBC, Fn::DecryptCBC, 16};
    case Mode::CFB8: return {Fn::EncryptCFB, Fn::DecryptCFB, 1};
    case Mode::CFB128: return {Fn::EncryptCFB, Fn::DecryptCFB, 16};
    case Mode::OFB: return {Fn::EncryptOFB, Fn::DecryptOFB, 16};
    case Mode::CTR: return {Fn::EncryptCRT, Fn::DecryptCRT, 16};
    }
    // Reached only for a value outside the enumeration.
    return {};
}

class Sp80038aExample : public ::testing::TestWithParam<ModeExample> {
protected:
    // Each test starts from fresh copies of the vectors. The plaintext is cut to plainBytes, e.g.
    // 18 bytes for CFB-8.
    void SetUp() override {
        const ModeExample& e = GetParam();
        key = FromHex(kKeys[e.keySizeCode]);
        iv = FromHex(e.mode == Mode::CTR ? kInitialCounter : kIv);
        plain = FromHex(kPlainText);
        plain.resize(static_cast<std::size_t>(e.plainBytes));
        cipher = FromHex(e.cipherText);
        calls = CallsOf(e.mode);
    }

    // Each test keys its own context with the mode code for its call. The feedback size is set
    // after AesSetKey because the fuzz target expects AesSetKey to leave it at 16; the other order
    // would run CFB-8 with 16-byte segments.
    void Begin(Fn fn) {
        AesSetKey(&ctx, GetParam().keySizeCode, ModeCodeFor(fn), key.data(), iv.data());
        AesSetFeedbackSize(&ctx, calls.feedbackSize);
    }

    Bytes key, iv, plain, cipher;
    Calls calls;
    AesContext ctx;
};

// Checks the typed vector against OpenSSL alone, without sobrel. A mistyped vector then fails here
// even if sobrel matches it.
TEST_P(Sp80038aExample, OpenSslAgreesWithTheTypedVector) {
    const ModeExample& e = GetParam();
    EXPECT_EQ(ToHex(EvpEncrypt(e.mode, e.keySizeCode, key, iv, plain)), e.cipherText);
}

TEST_P(Sp80038aExample, Encrypts) {
    Begin(calls.encrypt);
    Bytes in = plain;
    Bytes out(plain.size());
    // The input is a copy, so a call that wrote to its input could not change plain for the later
    // checks.
    CallSobrel(calls.encrypt, &ctx, out.data(), in.data(), static_cast<int>(in.size()));
    EXPECT_EQ(ToHex(out), GetParam().cipherText);
    if (GetParam().mode == Mode::CBC) {
        // The register holds the last ciphertext block, ready for the next call.
        EXPECT_EQ(ToHex(ctx.chain, 16), ToHex(cipher.data() + cipher.size() - 16, 16));
    }
}

// Deciphering starts from a fresh register via Begin. It does not continue from the state left by
// encryption.
TEST_P(Sp80038aExample, Decrypts) {
    Begin(calls.decrypt);
    Bytes in = cipher;
    Bytes out(cipher.size());
    CallSobrel(calls.decrypt, &ctx, out.data(), in.data(), static_cast<int>(in.size()));
    EXPECT_EQ(ToHex(out), ToHex(plain));
}

// In place, every call must read each ciphertext byte before writing the plaintext byte over it.
TEST_P(Sp80038aExample, DecryptsInPlace) {
    Begin(calls.decrypt);
    Bytes buffer = cipher;
    CallSobrel(calls.decrypt, &ctx, buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(ToHex(buffer), ToHex(plain));
}

// The in-place encryption must give the same bytes as the separate-buffer run in Encrypts.
TEST_P(Sp80038aExample, EncryptsInPlace) {
    Begin(calls.encrypt);
    Bytes buffer = plain;
    CallSobrel(calls.encrypt, &ctx, buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(ToHex(buffer), GetParam().cipherText);
}

// Each example's name becomes its test name, e.g.
// AppendixF/Sp80038aExample.Encrypts/F_2_1_CBC_AES128.
INSTANTIATE_TEST_SUITE_P(
    AppendixF, Sp80038aExample,
    ::testing::Values(
        // F.1 ECB
        ModeExample{"F_1_1_ECB_AES128", Mode::ECB, 0,
                    "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                    "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4", 64},
        ModeExample{"F_1_3_ECB_AES192", Mode::ECB, 1,
                    "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
                    "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e", 64},
        ModeExample{"F_1_5_ECB_AES256", Mode::ECB, 2,
                    "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
                    "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7", 64},
        // F.2 CBC
        ModeExample{"F_2_1_CBC_AES128", Mode::CBC, 0,
                    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7", 64},
        ModeExample{"F_2_3_CBC_AES192", Mode::CBC, 1,
                    "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
                    "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd", 64},
        ModeExample{"F_2_5_CBC_AES256", Mode::CBC, 2,
                    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b", 64},
        // F.3.7, F.3.9, F.3.11 CFB-8 (18 bytes)
        ModeExample{"F_3_7_CFB8_AES128", Mode::CFB8, 0, "3b79424c9c0dd436bace9e0ed4586a4f32b9", 18},
        ModeExample{"F_3_9_CFB8_AES192", Mode::CFB8, 1, "cda2521ef0a905ca44cd057cbf0d47a0678a", 18},
        ModeExample{"F_3_11_CFB8_AES256", Mode::CFB8, 2, "dc1f1a8520a64db55fcc8ac554844e889700", 18},
        // F.3.13, F.3.15, F.3.17 CFB-128
        ModeExample{"F_3_13_CFB128_AES128", Mode::CFB128, 0,
                    "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
                    "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6", 64},
        ModeExample{"F_3_15_CFB128_AES192", Mode::CFB128, 1,
                    "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
                    "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff", 64},
        ModeExample{"F_3_17_CFB128_AES256", Mode::CFB128, 2,
                    "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
                    "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471", 64},
        // F.4 OFB
        ModeExample{"F_4_1_OFB_AES128", Mode::OFB, 0,
                    "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
                    "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e", 64},
        ModeExample{"F_4_3_OFB_AES192", Mode::OFB, 1,
                    "cdc80d6fddf18cab34c25909c99a4174fcc28b8d4c63837c09e81700c1100401"
                    "8d9a9aeac0f6596f559c6d4daf59a5f26d9f200857ca6c3e9cac524bd9acc92a", 64},
        ModeExample{"F_4_5_OFB_AES256", Mode::OFB, 2,
                    "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d"
                    "71ab47a086e86eedf39d1c5bba97c4080126141d67f37be8538f5a8be740e484", 64},
        // F.5 CTR
        ModeExample{"F_5_1_CTR_AES128", Mode::CTR, 0,
                    "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
                    "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee", 64},
        ModeExample{"F_5_3_CTR_AES192", Mode::CTR, 1,
                    "1abc932417521ca24f2b0459fe7e6e0b090339ec0aa6faefd5ccc2c6f4ce8e94"
                    "1e36b26bd1ebc670d1bd1d665620abf74f78a7f6d29809585a97daec58c6b050", 64},
        ModeExample{"F_5_5_CTR_AES256", Mode::CTR, 2,
                    "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                    "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6", 64}),
    [](const ::testing::TestParamInfo<ModeExample>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sobrel_test
