// The modes that OpenSSL does not have (PCBC; CFB and OFB with segments of 2 to 15 bytes) against
// the test's own implementation over OpenSSL's ECB, with random keys, IVs, lengths (whole
// segments and ragged tails) and splits. The reference is itself checked against OpenSSL where
// OpenSSL has the mode, so the two cannot share a mistake.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "sobrel_reference.h"

namespace sobrel_test {
namespace {

// One parameter row: a library function and the feedback size set on both sides.
struct ModeAndSize {
    Fn fn;
    int feedbackSize;
};

// Names a row, for example EncryptCFB/5, in failure messages.
void PrintTo(const ModeAndSize& p, std::ostream* os) { *os << FnName(p.fn) << "/" << p.feedbackSize; }

// Two PCBC rows plus the four CFB and OFB functions at every size from 1 to 16, which makes 66
// rows in all.
std::vector<ModeAndSize> WithoutOpenSslEquivalent() {
    std::vector<ModeAndSize> rows = {{Fn::EncryptPCBC, 16}, {Fn::DecryptPCBC, 16}};
    for (int s = 1; s <= 16; ++s) {
        for (Fn fn : {Fn::EncryptCFB, Fn::DecryptCFB, Fn::EncryptOFB, Fn::DecryptOFB}) {
            rows.push_back({fn, s});
        }
    }
    return rows;
}

class AgainstReference : public ::testing::TestWithParam<ModeAndSize> {};

TEST_P(AgainstReference, RandomCallSequences) {
    const auto [fn, s] = GetParam();
    // Seeded from the row, so each row's call sequence repeats from run to run.
    std::mt19937 rng(0xC0FFEEu + static_cast<unsigned>(fn) * 97u + static_cast<unsigned>(s));
    auto byte = [&rng] { return static_cast<unsigned char>(rng()); };

    for (int round = 0; round < 40; ++round) {
        const int code = static_cast<int>(rng() % 3);
        Bytes key(static_cast<std::size_t>(KeyBytes(code)));
        Bytes iv(16);
        std::generate(key.begin(), key.end(), byte);
        std::generate(iv.begin(), iv.end(), byte);
        AesContext ctx;
        // The library context and the reference start from the same key, IV and feedback size and
        // then see the same six calls, so a drift shows up at the call where it begins.
        AesSetKey(&ctx, code, ModeCodeFor(fn), key.data(), iv.data());
        AesSetFeedbackSize(&ctx, s);
        Reference ref(code, key.data(), iv.data());
        ref.SetFeedbackSize(s);
        // Odd rounds draw any length from 1 to 100, giving partial segments and padding; even
        // rounds draw 1 to 8 whole segments.
        const bool raggedTails = round % 2 == 1;

        for (int call = 0; call < 6; ++call) {
            const int len = raggedTails ? std::uniform_int_distribution<int>(1, 100)(rng)
                                        : s * std::uniform_int_distribution<int>(1, 8)(rng);
            // The buffers take the rounded-up size so that either side can pad in place and write
            // the full processed length.
            const std::size_t size = ShapeOf(fn, s, len).processed;
            Bytes in(size);
            std::generate(in.begin(), in.end(), byte);
            // Each side gets its own copy of the same input and the same 0xAA filler, so that in
            // and out can both be compared afterwards.
            Bytes refIn = in;
            Bytes out(size, 0xAA);
            Bytes refOut(size, 0xAA);
            CallSobrel(fn, &ctx, out.data(), in.data(), len);
            ref.Run(fn, refOut.data(), refIn.data(), len);
            SCOPED_TRACE("round " + std::to_string(round) + " call " + std::to_string(call) +
                         " len " + std::to_string(len));
            ASSERT_EQ(ToHex(out), ToHex(refOut));
            ASSERT_EQ(ToHex(in), ToHex(refIn));  // the same padding, or none
            // The register must match after every call, not only after the last.
            ASSERT_EQ(ToHex(ctx.chain, 16), ToHex(ref.Chain().data(), 16));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PcbcAndEverySegmentSize, AgainstReference,
                         ::testing::ValuesIn(WithoutOpenSslEquivalent()),
                         [](const ::testing::TestParamInfo<ModeAndSize>& info) {
                             return std::string(FnName(info.param.fn)) + "_" +
                                    std::to_string(info.param.feedbackSize);
                         });

// The reference's own check: where OpenSSL has the mode, the reference produces OpenSSL's output.
struct ReferenceCheck {
    const char* name;
    Fn fn;
    int feedbackSize;
    const EVP_CIPHER* cipher;
};

TEST(Reference, AgreesWithOpenSslWhereOpenSslHasTheMode) {
    // Only AES-192, and only modes OpenSSL has in these sizes; ECB and PCBC are not in the list.
    const ReferenceCheck checks[] = {
        {"cbc", Fn::EncryptCBC, 16, EVP_aes_192_cbc()}, {"cbc", Fn::DecryptCBC, 16, EVP_aes_192_cbc()},
        {"cfb8", Fn::EncryptCFB, 1, EVP_aes_192_cfb8()}, {"cfb8", Fn::DecryptCFB, 1, EVP_aes_192_cfb8()},
        {"cfb128", Fn::EncryptCFB, 16, EVP_aes_192_cfb128()}, {"cfb128", Fn::DecryptCFB, 16, EVP_aes_192_cfb128()},
        {"ofb", Fn::EncryptOFB, 16, EVP_aes_192_ofb()}, {"ofb", Fn::DecryptOFB, 16, EVP_aes_192_ofb()},
        {"ctr", Fn::EncryptCRT, 16, EVP_aes_192_ctr()}, {"ctr", Fn::DecryptCRT, 16, EVP_aes_192_ctr()},
    };
    std::mt19937 rng(77);
    for (const ReferenceCheck& c : checks) {
        // 160 bytes is ten blocks and a whole number of segments for every size here, so the
        // single call pads nothing and OpenSSL, with padding off, returns all of it.
        Bytes key(24), iv(16), message(160);
        for (auto* v : {&key, &iv, &message}) {
            std::generate(v->begin(), v->end(), [&rng] { return static_cast<unsigned char>(rng()); });
        }
        Reference ref(SOBREL_AES192, key.data(), iv.data());
        ref.SetFeedbackSize(c.feedbackSize);
        Bytes in = message;
        Bytes out(message.size());
        ref.Run(c.fn, out.data(), in.data(), static_cast<int>(in.size()));

        const bool encrypt = c.fn == Fn::EncryptCBC || c.fn == Fn::EncryptCFB ||
                             c.fn == Fn::EncryptOFB || c.fn == Fn::EncryptCRT;
        EVP_CIPHER_CTX* evp = EVP_CIPHER_CTX_new();
        ASSERT_EQ(EVP_CipherInit_ex(evp, c.cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0), 1);
        EVP_CIPHER_CTX_set_padding(evp, 0);
        Bytes expected(message.size());
        int n = 0;
        // One update over the whole message. OpenSSL's running register is then compared with the
        // reference's chain.
        ASSERT_EQ(EVP_CipherUpdate(evp, expected.data(), &n, message.data(), 160), 1);
        unsigned char evpRegister[16];
        ASSERT_EQ(EVP_CIPHER_CTX_get_updated_iv(evp, evpRegister, 16), 1);
        EVP_CIPHER_CTX_free(evp);
        EXPECT_EQ(ToHex(out), ToHex(expected)) << c.name << " " << FnName(c.fn);
        EXPECT_EQ(ToHex(ref.Chain().data(), 16), ToHex(evpRegister, 16)) << c.name << " " << FnName(c.fn);
    }
}

}  // namespace
}  // namespace sobrel_test
