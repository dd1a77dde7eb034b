/*
 * Encodes and decodes the archive's little-endian integers, length-prefixed strings and object
 * headers. The writer appends everything to one byte buffer. The reader moves a pointer from
 * m_begin toward m_end and checks what is left before each field, so short or malformed data
 * throws ArchiveError instead of being read past its end. Wide strings are narrowed to 8-bit bytes
 * when read.
 */
#include "archive.h"

#include <cstring>

namespace plat {

void ArchiveWriter::writeUInt16(uint16_t v)
{
    // Low byte first. Example: 0x1234 is written as 34 12.
    writeByte(uint8_t(v));
    writeByte(uint8_t(v >> 8));
}

void ArchiveWriter::writeUInt32(uint32_t v)
{
    writeUInt16(uint16_t(v));
    writeUInt16(uint16_t(v >> 16));
}

void ArchiveWriter::writeString(const QByteArray& s)
{
    const auto n = uint32_t(s.size());
    // 0xFF escapes to a longer length and 0xFFFE marks a wide string, so neither can be stored
    // directly. Examples: 10 is written as 0A; 300 as FF 2C 01; 70000 as FF FF FF followed by four
    // bytes.
    if (n < 0xFF) {
        writeByte(uint8_t(n));
    } else if (n < 0xFFFE) {
        writeByte(0xFF);
        writeUInt16(uint16_t(n));
    } else {
        writeByte(0xFF);
        writeUInt16(0xFFFF);
        writeUInt32(n);
    }
    m_data.append(s);
}

void ArchiveWriter::writeObjectHeader(const char* className, uint16_t schema)
{
    const auto len = uint16_t(std::strlen(className));
    writeUInt16(0xFFFF);
    writeUInt16(schema);
    writeUInt16(len);
    writeBytes(className, len);
}

void ArchiveReader::need(qsizetype n, const char* what)
{
    // A negative n, as a corrupt count can give, is refused together with too short data.
    if (n < 0 || remaining() < n)
        throw ArchiveError(ArchiveError::Kind::EndOfFile,
                           std::string("file ends inside ") + what + " at offset " + std::to_string(position()));
}

uint8_t ArchiveReader::readByte()
{
    need(1, "a byte");
    return uint8_t(*m_p++);
}

void ArchiveReader::readBytes(char* out, qsizetype n)
{
    need(n, "a raw record");
    std::memcpy(out, m_p, size_t(n));
    m_p += n;
}

uint16_t ArchiveReader::readUInt16()
{
    need(2, "a 16-bit value");
    const auto* u = reinterpret_cast<const uint8_t*>(m_p);
    m_p += 2;
    return uint16_t(u[0] | (u[1] << 8));
}

uint32_t ArchiveReader::readUInt32()
{
    need(4, "a 32-bit value");
    const auto* u = reinterpret_cast<const uint8_t*>(m_p);
    m_p += 4;
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

uint32_t ArchiveReader::readStringLength(bool* wide)
{
    *wide = false;
    // The loop runs a second time only after the wide marker. Example: FF FE FF 05 gives wide =
    // true and length 5. A second marker throws.
    for (;;) {
        const uint8_t b = readByte();
        if (b < 0xFF)
            return b;
        const uint16_t w = readUInt16();
        if (w == 0xFFFE) {
            // Marker of a string stored with 16-bit characters; the real length follows.
            if (*wide)
                throw ArchiveError(ArchiveError::Kind::WrongClass, "repeated wide-string marker");
            *wide = true;
            continue;
        }
        if (w < 0xFFFF)
            return w;
        const uint32_t d = readUInt32();
        // 0xFFFFFFFF is refused outright.
        if (d == 0xFFFFFFFFu)
            throw ArchiveError(ArchiveError::Kind::BadCount, "string longer than 4 GiB");
        return d;
    }
}

QByteArray ArchiveReader::readString()
{
    bool wide = false;
    const uint32_t n = readStringLength(&wide);
    if (!wide) {
        if (qsizetype(n) > remaining())
            throw ArchiveError(ArchiveError::Kind::EndOfFile, "string runs past the end of the file");
        QByteArray s(m_p, qsizetype(n));
        m_p += n;
        return s;
    }
    // Each wide character takes two bytes, so the check is against half of what is left.
    if (qsizetype(n) > remaining() / 2)
        throw ArchiveError(ArchiveError::Kind::EndOfFile, "string runs past the end of the file");
    QByteArray s;
    s.reserve(qsizetype(n));
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t c = readUInt16();
        s.append(c <= 0xFF ? char(c) : '?');
    }
    return s;
}

void ArchiveReader::readObjectHeader(const char* className, uint16_t schema)
{
    const uint16_t tag = readUInt16();
    if (tag != 0xFFFF)
        throw ArchiveError(ArchiveError::Kind::WrongClass, std::string("expected a new ") + className + " object");
    const uint16_t fileSchema = readUInt16();
    const uint16_t len = readUInt16();
    need(len, "a class name");
    const qsizetype expectLen = qsizetype(std::strlen(className));
    // The name is compared byte by byte and must match in length too. The name is checked before
    // the schema, so a wrong class is reported as such.
    const bool same = len == expectLen && std::memcmp(m_p, className, size_t(len)) == 0;
    m_p += len;
    if (!same)
        throw ArchiveError(ArchiveError::Kind::WrongClass, std::string("object is not of class ") + className);
    if (fileSchema != schema)
        throw ArchiveError(ArchiveError::Kind::WrongClass, std::string("unknown schema of ") + className);
}

int32_t ArchiveReader::readCount(int32_t max, const char* what)
{
    // Read as signed, so a value with the top bit set shows up as negative and is rejected.
    const int32_t n = readInt32();
    if (n < 0 || n > max)
        throw ArchiveError(ArchiveError::Kind::BadCount,
                           std::string(what) + " " + std::to_string(n) + " is outside 0.." + std::to_string(max));
    return n;
}

void ArchiveReader::requireEnd(const char* what) const
{
    const qsizetype left = remaining();
    if (left == 0)
        return;
    throw ArchiveError(ArchiveError::Kind::BytesLeft,
                       (left == 1 ? std::string("there is 1 byte") : "there are " + std::to_string(left) + " bytes") +
                           " after the end of " + what);
}

}  // namespace plat
