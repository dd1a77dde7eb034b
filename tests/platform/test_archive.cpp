// The archive codec: string-length forms at their boundaries, object headers, and damaged input.
#include "platform/core/archive.h"

#include <gtest/gtest.h>

using plat::ArchiveError;
using plat::ArchiveReader;
using plat::ArchiveWriter;

namespace {

// Builds a byte array from int values, each cut to a char, so that the tables below can write
// bytes above 0x7F as plain hex.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

// One row of the length table: a string length and the exact prefix the writer must put before its
// bytes.
struct LengthCase {
    int length;
    QByteArray prefix;  // the expected length prefix
};

class StringLength : public ::testing::TestWithParam<LengthCase> {};

// Checks the prefix, that the output is the prefix plus the payload and nothing more, and that
// reading back gives the same bytes with nothing left; for 255 the output is the 3-byte prefix
// plus 255 bytes, 258 in all.
TEST_P(StringLength, PrefixFormAndRoundTrip)
{
    const LengthCase& c = GetParam();
    QByteArray s(c.length, 'x');
    // An empty string has no first byte to set, so the 0-length case skips this.
    if (c.length > 0)
        s[0] = char(0xE9);  // a byte above 0x7F travels unchanged
    ArchiveWriter w;
    w.writeString(s);
    const QByteArray out = w.data();
    ASSERT_EQ(out.size(), c.prefix.size() + c.length);
    EXPECT_EQ(out.left(c.prefix.size()), c.prefix);
    ArchiveReader r(out);
    EXPECT_EQ(r.readString(), s);
    EXPECT_TRUE(r.atEnd());
}

// Covers each side of every change of form: lengths up to 254 take one byte, and 0xFF introduces a
// 16-bit little-endian length. 0xFFFF there introduces a 32-bit length, and 0xFFFE marks wide
// characters, which is why 65533 (FD FF) is the last 16-bit length.
INSTANTIATE_TEST_SUITE_P(Boundaries, StringLength,
                         ::testing::Values(LengthCase{0, bytes({0x00})},                        //
                                           LengthCase{254, bytes({0xFE})},                      // last 1-byte form
                                           LengthCase{255, bytes({0xFF, 0xFF, 0x00})},          // first 16-bit form
                                           LengthCase{65533, bytes({0xFF, 0xFD, 0xFF})},        // last 16-bit form
                                           LengthCase{65534, bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},  // 32-bit
                                           LengthCase{65535, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})}));

// 2000 is 0x07D0, so it is written D0 07 00 00; -1 is four 0xFF bytes; 0xFFFE is written FE FF.
TEST(Archive, IntegersAreLittleEndian)
{
    ArchiveWriter w;
    w.writeInt32(2000);
    w.writeInt32(-1);
    w.writeUInt16(0xFFFE);
    EXPECT_EQ(w.data(), bytes({0xD0, 0x07, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF}));
    ArchiveReader r(w.data());
    EXPECT_EQ(r.readInt32(), 2000);
    EXPECT_EQ(r.readInt32(), -1);
    EXPECT_EQ(r.readUInt16(), 0xFFFE);
}

// After the wide marker the count follows in the same length forms, here one byte of 3, and six
// bytes of 16-bit characters follow. A character with no 8-bit form is read as '?'.
TEST(Archive, WideStringIsReadAsEightBit)
{
    const QByteArray data = bytes({
        0xFF, 0xFE, 0xFF,  // marker: 16-bit characters follow
        0x03,              // three characters
        'A', 0x00, 0xE9, 0x00, 0x3A, 0x04,  // 'A', e-acute, a Cyrillic letter (no 8-bit form)
    });
    ArchiveReader r(data);
    EXPECT_EQ(r.readString(), QByteArray("A\xE9?"));
    EXPECT_TRUE(r.atEnd());
}

// The header is the 0xFFFF tag, the schema as 16 bits, then the name's 16-bit length and its
// bytes; reading it back with the same name and schema must not throw.
TEST(Archive, ObjectHeader)
{
    ArchiveWriter w;
    w.writeObjectHeader("CONFIG", 1);
    EXPECT_EQ(w.data(), bytes({0xFF, 0xFF,  // new-class tag
                               0x01, 0x00,  // schema 1
                               0x06, 0x00,  // name length
                               'C', 'O', 'N', 'F', 'I', 'G'}));
    ArchiveReader r(w.data());
    EXPECT_NO_THROW(r.readObjectHeader("CONFIG", 1));
}

// The name becomes the suffix of each test's name through the lambda at the end of the table.
struct DamagedCase {
    const char* name;
    QByteArray data;
    ArchiveError::Kind kind;
};

class DamagedInput : public ::testing::TestWithParam<DamagedCase> {};

// Each input is read whole as a string followed by a CONFIG object header.
TEST_P(DamagedInput, IsRefused)
{
    const DamagedCase& c = GetParam();
    try {
        // Each damaged input except Empty, ShortLengthPastEnd, WordLengthCut, HugeLength and
        // SixtyFourBitLength begins with 0x00, an empty string, so that its damage lies in the
        // header that follows.
        plat::ReadWhole(c.data, "the configuration", [](ArchiveReader& r) {
            r.readString();
            r.readObjectHeader("CONFIG", 1);
            return 0;
        });
        FAIL() << "accepted";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
}

// HugeLength asks for 0x7FFFFFFF bytes and runs past the end, while a 32-bit length of 0xFFFFFFFF
// is refused as a count before any read. WideOddBytes promises two characters, four bytes, but has
// three. ByteAfterTheObject is a whole, valid object with one extra byte, refused only by reading
// whole.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedInput,
    ::testing::Values(
        DamagedCase{"Empty", QByteArray(), ArchiveError::Kind::EndOfFile},
        DamagedCase{"ShortLengthPastEnd", bytes({0x05, 'a', 'b'}), ArchiveError::Kind::EndOfFile},
        DamagedCase{"WordLengthCut", bytes({0xFF, 0x10}), ArchiveError::Kind::EndOfFile},
        DamagedCase{"HugeLength", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), ArchiveError::Kind::EndOfFile},
        DamagedCase{"SixtyFourBitLength", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), ArchiveError::Kind::BadCount},
        DamagedCase{"WideOddBytes", bytes({0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b'}), ArchiveError::Kind::EndOfFile},
        DamagedCase{"WideMarkerTwice", bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00}), ArchiveError::Kind::WrongClass},
        DamagedCase{"ClassReference", bytes({0x00, 0x01, 0x80}), ArchiveError::Kind::WrongClass},
        DamagedCase{"OtherClass", bytes({0x00, 0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'O', 'N', 'F', 'I', 'X'}),
                    ArchiveError::Kind::WrongClass},
        DamagedCase{"LongerName", bytes({0x00, 0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'C', 'O', 'N', 'F', 'I', 'G', 'S'}),
                    ArchiveError::Kind::WrongClass},
        DamagedCase{"OtherSchema", bytes({0x00, 0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00, 'C', 'O', 'N', 'F', 'I', 'G'}),
                    ArchiveError::Kind::WrongClass},
        DamagedCase{"NameCut", bytes({0x00, 0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'O'}), ArchiveError::Kind::EndOfFile},
        DamagedCase{"ByteAfterTheObject",
                    bytes({0x00, 0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'O', 'N', 'F', 'I', 'G', 0x00}),
                    ArchiveError::Kind::BytesLeft}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

// Data read whole gives what its reading returns only when nothing is left after it; otherwise the
// reason counts the bytes left, in words.
TEST(Archive, ReadWholeRefusesBytesLeftAfterWhatItReads)
{
    const struct {
        qsizetype more;
        const char* reason;  // empty: read
    } rows[] = {{0, ""},
                {1, "there is 1 byte after the end of the network"},
                {10959, "there are 10959 bytes after the end of the network"}};
    for (const auto& row : rows) {
        ArchiveWriter w;
        w.writeInt32(2000);
        w.writeInt32(0);
        // The two integers take 8 bytes; the rows add 0, 1 or 10959 bytes of 0x5A after them.
        const QByteArray data = w.data() + QByteArray(row.more, '\x5A');
        // 2000 + 0, so a whole read returns 2000.
        const auto readNetwork = [](ArchiveReader& r) { return r.readInt32() + r.readInt32(); };
        if (row.more == 0) {
            EXPECT_EQ(plat::ReadWhole(data, "the network", readNetwork), 2000);
            continue;
        }
        try {
            plat::ReadWhole(data, "the network", readNetwork);
            ADD_FAILURE() << row.more << " bytes more accepted";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.kind(), ArchiveError::Kind::BytesLeft);
            // The reason says "is 1 byte" for one byte left and "are N bytes" for more.
            EXPECT_STREQ(e.what(), row.reason);
        }
    }
}

TEST(Archive, CountOutsideItsRangeIsRefused)
{
    // The bound is inclusive: 128 is read, while 129, -1 and the most negative value are refused.
    for (int32_t v : {-1, 129, INT32_MIN}) {
        ArchiveWriter w;
        w.writeInt32(v);
        ArchiveReader r(w.data());
        EXPECT_THROW(r.readCount(128, "node count"), ArchiveError) << v;
    }
    ArchiveWriter w;
    w.writeInt32(128);
    ArchiveReader r(w.data());
    EXPECT_EQ(r.readCount(128, "node count"), 128);
}

}  // namespace
