// The EDS parser's memory stays within a small multiple of the text it reads, whatever the text,
// so that a large file cannot exhaust the machine, and its token store is made once, not grown
// and copied while the lexer fills it. This test program counts every byte that operator new
// hands out (the parser keeps everything in standard containers) and compares the peak while a
// text is checked with the text's length, and counts the large blocks the lexer asks for; no
// clock is read.
#include "druvon/eds/eds_file_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

namespace {

std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};
// Blocks of at least g_largeFrom bytes handed out, while g_largeFrom is not 0.
std::atomic<size_t> g_largeFrom{0};
std::atomic<size_t> g_large{0};

void Counted(void* p)
{
    const size_t size = malloc_usable_size(p);
    if (const size_t from = g_largeFrom; from != 0 && size >= from)
        ++g_large;
    const size_t now = g_live += size;
    size_t peak = g_peak;
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void* Allocate(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    Counted(p);
    return p;
}

void Release(void* p) noexcept
{
    if (p) {
        g_live -= malloc_usable_size(p);
        std::free(p);
    }
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// Bytes above what was live before, at the peak of the whole check of the text (lexer and every
// section reader); *passed tells whether the check passed.
size_t PeakOfCheck(const std::string& text, bool* passed)
{
    std::unique_ptr<char[]> buffer = MakeEdsText(text);
    const size_t before = g_live;
    g_peak = before;
    {
        CEDSPraser parser;
        *passed = RunEdsFileTest(parser, std::move(buffer)) == kEdsTestPassed;
    }
    return g_peak - before;
}

// "0,0,0,...,0" of about n bytes.
std::string Zeros(size_t n)
{
    std::string s;
    s.reserve(n + 2);
    while (s.size() < n)
        s += "0,";
    s += '0';
    return s;
}

struct Placement {
    const char* name;
    std::string before;  // what stands before the line of zeros
    std::string after;   // and after it
    bool passes;         // whether the check passes
    size_t bytesPerByte;  // the bound: the token store alone, or with the records the line makes
};

void PrintTo(const Placement& p, std::ostream* os)
{
    *os << p.name;
}

class LongLine : public ::testing::TestWithParam<Placement> {};

// One line of about 2 MB of "0,0,0,...", wherever it stands. Where the line's values are only
// tokens, the peak stays within 8 bytes per byte of text (a token object each would take some 70);
// where they become records of their own (a group's members, an enumeration's value and text
// pairs of 48 bytes each), within 16. Each text names a device at its end, so that the check
// goes on past its device to every other section.
TEST_P(LongLine, PeakStaysWithinASmallMultipleOfTheText)
{
    const Placement& c = GetParam();
    const std::string text = c.before + Zeros(2 << 20) + c.after + "[Device]\nVendCode = 417;\n";
    bool passed = false;
    const size_t peak = PeakOfCheck(text, &passed);
    EXPECT_EQ(passed, c.passes);
    std::printf("%s: peak %.2f bytes per byte of text\n", c.name, double(peak) / double(text.size()));
    EXPECT_LE(peak, c.bytesPerByte * text.size()) << "peak " << peak << " bytes for " << text.size() << " bytes of text ("
                                     << double(peak) / double(text.size()) << " per byte)";
}

const std::string kParam1 = "[Params]\nParam1 = 0,,,0,0xC6,1,\"Mode\",\"\",\"\",0,9,4;\n";

INSTANTIATE_TEST_SUITE_P(
    Eds, LongLine,
    ::testing::Values(Placement{"ParamPositions", "[Params]\nParam1 = ", ";\n", true, 8},
                      Placement{"BeforeAnyHeader", "", ";\n", true, 8},
                      Placement{"CollectedSection", "[Assembly]\nAssem1 = ", ";\n", true, 8},
                      Placement{"UnknownEntry", "[Device]\nIcon = ", ";\n", true, 8},
                      Placement{"IoEntry", "[IO_Info]\nInput1 = ", ";\n", false, 8},
                      Placement{"OneString", "[File]\nDescText = \"", "\";\n", true, 8},
                      Placement{"GroupMembers", kParam1 + "[Groups]\nGroup1 = \"All\", 1048577, ", ";\n", true, 16},
                      Placement{"EnumPairs", kParam1 + "Enum1 = ", ",0;\n", true, 16}),
    [](const auto& info) { return info.param.name; });

// The blocks of at least a quarter of the text's length that the lexer asks for while it files
// the tokens of a text.
size_t LargeBlocksOfTokenize(const std::string& text)
{
    CEDSPraser parser;
    parser.SetText(MakeEdsText(text));
    g_large = 0;
    g_largeFrom = std::max<size_t>(text.size() / 4, 1);
    const bool tokenized = parser.Tokenize();
    g_largeFrom = 0;
    EXPECT_TRUE(tokenized);
    return g_large;
}

// The token store is sized from the text before the lexer fills it: a dense line of 2 MB, whose
// store outgrows the text itself (four bytes for each "0,"), is filed into one block, not into a
// store that doubles and copies what it holds several times over; a text of few tokens (a long
// comment) gets no larger block either.
TEST(LongLine, TheTokenStoreIsOneBlockSizedFromTheText)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"ParamPositions", "[Params]\nParam1 = " + Zeros(2 << 20) + ";\n"},
        {"CollectedSection", "[Assembly]\nAssem1 = " + Zeros(2 << 20) + ";\n"},
        {"LinePerValue", "[Params]\nParam1 = " + [] {
             std::string s;
             while (s.size() < (2 << 20))
                 s += "0,\n";
             return s + "0;\n";
         }()},
        {"LongComment", "[Params]\n$ " + Zeros(2 << 20) + "\nParam1 = 0;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(LargeBlocksOfTokenize(c.text), 1u);
    }
}

// Twice the text takes at most about twice the memory: nothing grows faster than the text.
TEST(LongLine, PeakGrowsLinearly)
{
    bool passed = false;
    const std::string prefix = "[Params]\nParam1 = ";
    const size_t small = PeakOfCheck(prefix + Zeros(1 << 20) + ";\n", &passed);
    const size_t large = PeakOfCheck(prefix + Zeros(4 << 20) + ";\n", &passed);
    EXPECT_LE(large, 5 * small) << small << " then " << large;
}

}  // namespace
