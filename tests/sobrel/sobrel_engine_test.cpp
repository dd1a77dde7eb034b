// The two engines behind the exports: which one the library runs on, and that the AES-NI engine
// and the software engine give the same key words and the same bytes for every mode, key size,
// segment size and length (whole groups of blocks, short groups, single blocks), in place too.
// The library's sources are compiled into this program, so the engines can be called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "sobrel/aes_engine.h"
#include "sobrel_reference.h"

namespace sobrel_test {
namespace {

using sobrel::detail::ActiveEngine;
using sobrel::detail::AesNiEngine;
using sobrel::detail::ChooseEngine;
using sobrel::detail::Engine;
using sobrel::detail::Feedback;
using sobrel::detail::SoftwareEngine;

struct ChoiceRow {
    bool processorHasAesNi;
    const char* variable;  // SOBREL_SOFTWARE_AES, null when not set
    bool software;
};

std::string ChoiceName(const ChoiceRow& row) {
    std::string variable = row.variable == nullptr ? "unset" : row.variable[0] == '\0' ? "empty" : row.variable;
    return std::string(row.processorHasAesNi ? "AesNi" : "NoAesNi") + "_variable_" + variable;
}

void PrintTo(const ChoiceRow& row, std::ostream* os) { *os << ChoiceName(row); }

class EngineChoice : public ::testing::TestWithParam<ChoiceRow> {};

// Each row hands ChooseEngine either a local Engine object or null, to model a processor with or
// without AES-NI, together with the row's variable. The result is compared by address, so the test
// checks which object is returned, not what it holds.
TEST_P(EngineChoice, FollowsTheProcessorAndTheVariable) {
    const ChoiceRow& row = GetParam();
    // A stand-in for the AES-NI engine, so that the rows run on any processor.
    Engine aesNi{};
    aesNi.name = "AES-NI";
    // A null first argument tells ChooseEngine that no AES-NI engine exists. The row's variable is
    // passed directly, so the process environment plays no part here.
    const Engine& chosen = ChooseEngine(row.processorHasAesNi ? &aesNi : nullptr, row.variable);
    // Both checks are made so that a row fails if the result is neither engine, as well as if it
    // is the wrong one.
    EXPECT_EQ(&chosen == &SoftwareEngine(), row.software);
    EXPECT_EQ(&chosen == &aesNi, !row.software);
}

// Rows with AES-NI: unset, empty and "0" keep AES-NI, while "1" and "yes" ask for software. Every
// row without AES-NI expects software whatever the variable says.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineChoice,
    ::testing::Values(ChoiceRow{true, nullptr, false}, ChoiceRow{true, "", false},
                      ChoiceRow{true, "0", false}, ChoiceRow{true, "1", true},
                      ChoiceRow{true, "yes", true}, ChoiceRow{false, nullptr, true},
                      ChoiceRow{false, "0", true}, ChoiceRow{false, "1", true}),
    [](const ::testing::TestParamInfo<ChoiceRow>& info) { return ChoiceName(info.param); });

// ctest runs this program twice: as it is, and with SOBREL_SOFTWARE_AES=1.
TEST(ActiveEngine, IsTheOneTheProcessorAndTheEnvironmentCallFor) {
    // Reads the same variable the library reads, through the shared name constant, so the two can
    // never disagree on its spelling.
    const char* variable = std::getenv(sobrel::detail::kSoftwareVariable);
    // Mirrors the table above: unset, empty and "0" do not ask for software, and any other value
    // does. For example, "yes" sets softwareAsked.
    const bool softwareAsked = variable != nullptr && variable[0] != '\0' && std::strcmp(variable, "0") != 0;
#if defined(__x86_64__)
    // The AES-NI engine is expected only when the processor reports both AES and SSE4.1. Off
    // x86-64 it is never expected.
    const bool processorHasAesNi = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
#else
    const bool processorHasAesNi = false;
#endif
    // AesNiEngine must return null exactly when the processor check fails, and non-null otherwise.
    EXPECT_EQ(AesNiEngine() != nullptr, processorHasAesNi);
    // Compared by name, because the two ctest runs differ only in the environment. Under
    // SOBREL_SOFTWARE_AES=1 this expects "software" even on an AES-NI processor.
    EXPECT_STREQ(ActiveEngine().name, processorHasAesNi && !softwareAsked ? "AES-NI" : "software");
}

// ---------------------------------------------------------------------------------------------
// The engines side by side.

class BothEngines : public ::testing::Test {
protected:
    // Every test of this fixture is skipped, not failed, without AES-NI, since there is no second
    // engine to compare against.
    void SetUp() override {
        aesNi = AesNiEngine();
        if (aesNi == nullptr) GTEST_SKIP() << "the processor has no AES instructions";
    }

    // A context keyed by the software engine (both directions), with a random register.
    AesContext Keyed(int code, std::mt19937& rng) {
        AesContext ctx;
        // Zeroing first gives every field that Keyed does not set a fixed value. Copies of one
        // context then start both engines from identical bytes.
        std::memset(&ctx, 0, sizeof ctx);
        unsigned char key[32];
        for (unsigned char& b : key) b = static_cast<unsigned char>(rng());
        // Code 0, 1 and 2 give nk 4, 6 and 8 key words and nr 10, 12 and 14 rounds. The 32 random
        // key bytes cover the largest size.
        const int nk = 4 + 2 * code;
        const int nr = 10 + 2 * code;
        ctx.keySizeCode = code;
        ctx.nk = static_cast<std::uint32_t>(nk);
        ctx.nr = static_cast<std::uint32_t>(nr);
        // A feedback size of 16 means whole-block segments until a test passes another size.
        ctx.feedbackSize = 16;
        // Only the software engine builds the round keys here, so the data tests compare the two
        // engines' data paths on identical keys. Key expansion is compared on its own in
        // ExpandTheSameKeyWords.
        SoftwareEngine().expandKey(ctx.encryptKeys, key, nk, nr);
        SoftwareEngine().buildDecryptKeys(ctx.decryptKeys, ctx.encryptKeys, nr);
        // A random register makes the chaining and counter modes depend on their starting state,
        // so a mishandled register shows up as a difference.
        for (unsigned char& b : ctx.chain) b = static_cast<unsigned char>(rng());
        return ctx;
    }

    // Stays null until SetUp finds the AES-NI engine; after a skip no test body reads it.
    const Engine* aesNi = nullptr;
};

TEST_F(BothEngines, ExpandTheSameKeyWords) {
    std::mt19937 rng(11);
    // The fixed seed makes a failure repeat. round % 3 cycles the three key sizes, giving 17, 17
    // and 16 rounds of codes 0, 1 and 2.
    for (int round = 0; round < 50; ++round) {
        const int code = round % 3;
        const int nk = 4 + 2 * code;
        const int nr = 10 + 2 * code;
        unsigned char key[32];
        for (unsigned char& b : key) b = static_cast<unsigned char>(rng());
        // 60 words is the largest schedule: 4 × (14 + 1) for AES-256.
        std::uint32_t words[2][60];
        std::uint32_t inverse[2][60];
        // Both engines' arrays start with the same filler, so words past the schedule that neither
        // engine writes compare equal. A word written by only one engine shows as a difference.
        std::memset(words, 0xA5, sizeof words);
        std::memset(inverse, 0x5A, sizeof inverse);
        const Engine* engines[2] = {aesNi, &SoftwareEngine()};
        for (int e = 0; e < 2; ++e) {
            engines[e]->expandKey(words[e], key, nk, nr);
            engines[e]->buildDecryptKeys(inverse[e], words[e], nr);
        }
        // The whole 60-word arrays are compared as hex. The key and code are printed so a failing
        // case can be rerun by hand.
        ASSERT_EQ(ToHex(reinterpret_cast<unsigned char*>(words[0]), sizeof words[0]),
                  ToHex(reinterpret_cast<unsigned char*>(words[1]), sizeof words[1]))
            << "key " << ToHex(key, 32) << " code " << code;
        ASSERT_EQ(ToHex(reinterpret_cast<unsigned char*>(inverse[0]), sizeof inverse[0]),
                  ToHex(reinterpret_cast<unsigned char*>(inverse[1]), sizeof inverse[1]))
            << "key " << ToHex(key, 32) << " code " << code;
    }
}

// One engine function over a context copy and buffers of n bytes.
using Call = void (*)(const Engine&, AesContext*, unsigned char*, const unsigned char*, std::size_t,
                      std::size_t);

struct EngineFunction {
    const char* name;
    Call call;
    // Non-segmented functions run only with 16, and their wrappers ignore the segment size
    // argument.
    bool segmented;  // runs for every segment size 1..16
};

void PrintTo(const EngineFunction& f, std::ostream* os) { *os << f.name; }

// CFB encryption and decryption differ only in the direction flag passed to segmented. OFB uses
// the cipher-output feedback and passes true.
const EngineFunction kFunctions[] = {
    {"ecbEncrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t) { e.ecbEncrypt(c, o, i, n); }, false},
    {"ecbDecrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t) { e.ecbDecrypt(c, o, i, n); }, false},
    {"cbcEncrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t) { e.cbcEncrypt(c, o, i, n); }, false},
    {"cbcDecrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t) { e.cbcDecrypt(c, o, i, n); }, false},
    {"pcbcEncrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t) { e.pcbcEncrypt(c, o, i, n); }, false},
    {"pcbcDecrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t) { e.pcbcDecrypt(c, o, i, n); }, false},
    {"counter", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t) { e.counter(c, o, i, n); }, false},
    {"cfbEncrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t s) { e.segmented(c, o, i, n, s, Feedback::CipherText, true); }, true},
    {"cfbDecrypt", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t s) { e.segmented(c, o, i, n, s, Feedback::CipherText, false); }, true},
    {"ofb", [](const Engine& e, AesContext* c, unsigned char* o, const unsigned char* i, std::size_t n, std::size_t s) { e.segmented(c, o, i, n, s, Feedback::CipherOutput, true); }, true},
};

// Joins the skipping fixture to the function parameter, so every function's test is skipped
// without AES-NI.
class BothEnginesPerFunction : public BothEngines,
                               public ::testing::WithParamInterface<EngineFunction> {};

TEST_P(BothEnginesPerFunction, GiveTheSameBytesAndRegister) {
    const EngineFunction& f = GetParam();
    // The seed is taken from the function's name, so each function gets its own byte sequence. Its
    // value depends on the standard library's string hash.
    std::mt19937 rng(std::hash<std::string>{}(f.name) & 0xFFFFu);
    // Single blocks, short groups and whole groups of both engines' widths, and mixes of them.
    const std::size_t blockCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17, 31, 64, 65};
    for (int code = 0; code < 3; ++code) {
        // Non-segmented functions run once with s = 16. Segmented ones run for every s from 1 to
        // 16.
        for (std::size_t s = f.segmented ? 1 : 16; s <= 16; ++s) {
            for (const std::size_t blocks : blockCounts) {
                // For segmented functions the length is whole segments: s = 3 with 5 blocks gives
                // 15 bytes, not a multiple of 16.
                const std::size_t n = f.segmented ? s * blocks : 16 * blocks;
                // Each case keys a fresh context and copies it, so both engines and both in-place
                // runs start from the same register.
                const AesContext start = Keyed(code, rng);
                Bytes message(n);
                std::generate(message.begin(), message.end(), [&rng] { return static_cast<unsigned char>(rng()); });

                AesContext expectedCtx = start;
                Bytes expected(n);
                // The software engine's bytes and register are taken as the expected result for
                // the AES-NI engine and for both in-place runs.
                f.call(SoftwareEngine(), &expectedCtx, expected.data(), message.data(), n, s);

                AesContext ctx = start;
                Bytes out(n);
                f.call(*aesNi, &ctx, out.data(), message.data(), n, s);
                ASSERT_EQ(ToHex(out), ToHex(expected)) << "code " << code << " s " << s << " n " << n;
                // The register must match too, so that a following call on the same context
                // continues identically on either engine.
                ASSERT_EQ(ToHex(ctx.chain, 16), ToHex(expectedCtx.chain, 16))
                    << "code " << code << " s " << s << " n " << n;

                // Each engine is also run with output and input on one buffer. It must give the
                // separate-buffer result, so no step may read input bytes it has already
                // overwritten.
                for (const Engine* e : {aesNi, &SoftwareEngine()}) {
                    AesContext inPlaceCtx = start;
                    Bytes buffer = message;
                    f.call(*e, &inPlaceCtx, buffer.data(), buffer.data(), n, s);
                    ASSERT_EQ(ToHex(buffer), ToHex(expected))
                        << e->name << " in place, code " << code << " s " << s << " n " << n;
                    ASSERT_EQ(ToHex(inPlaceCtx.chain, 16), ToHex(expectedCtx.chain, 16));
                }
            }
        }
    }
}

// Test names are the function names, e.g. EveryFunction/BothEnginesPerFunction.cfbDecrypt/0.
INSTANTIATE_TEST_SUITE_P(EveryFunction, BothEnginesPerFunction, ::testing::ValuesIn(kFunctions),
                         [](const ::testing::TestParamInfo<EngineFunction>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sobrel_test
