// Reader and writer of the framework's binary archive format used by the programs' files
// ("*.chg", "*.qvn", the library index files).
//
// Encodings: little-endian integers; a string is a length prefix then its bytes (1 byte below
// 0xFF; 0xFF + 16-bit below 0xFFFE; 0xFF 0xFFFF + 32-bit otherwise); a string written with 16-bit
// characters carries the marker 0xFF 0xFFFE before its length. An object starts with the
// new-class tag 0xFFFF, the 16-bit schema, the 16-bit length of the class name and the name.
//
// The reader trusts nothing: every length and count is checked against what is left, and any
// violation throws ArchiveError. Texts stay raw 8-bit bytes (QByteArray) so that a file read and
// written again is byte for byte the same. Data that must hold one thing and nothing more (a
// document's file, clipboard data) is read through ReadWhole, which refuses bytes left after it.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace plat {

class ArchiveError : public std::runtime_error {
public:
    enum class Kind {
        EndOfFile,      // the data ends before the field
        WrongClass,     // object of another class, another schema or an unknown tag
        BadCount,       // a count or length the records cannot hold
        BytesLeft,      // bytes follow what the data was read as: it is something else
    };
    ArchiveError(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class ArchiveWriter {
public:
    ArchiveWriter() = default;

    void writeByte(uint8_t v) { m_data.append(char(v)); }
    void writeUInt16(uint16_t v);
    void writeUInt32(uint32_t v);
    void writeInt32(int32_t v) { writeUInt32(uint32_t(v)); }
    void writeBytes(const char* p, qsizetype n) { m_data.append(p, n); }
    // Archive string from raw 8-bit bytes.
    void writeString(const QByteArray& s);
    // New-class tag, schema and class name; the object's fields follow.
    void writeObjectHeader(const char* className, uint16_t schema);

    const QByteArray& data() const { return m_data; }
    QByteArray take() { return std::move(m_data); }

private:
    QByteArray m_data;
};

class ArchiveReader {
public:
    ArchiveReader(const char* data, qsizetype size) : m_p(data), m_end(data + size), m_begin(data) {}
    explicit ArchiveReader(const QByteArray& data) : ArchiveReader(data.constData(), data.size()) {}

    uint8_t readByte();
    uint16_t readUInt16();
    uint32_t readUInt32();
    int32_t readInt32() { return int32_t(readUInt32()); }
    // Copies the next n raw bytes (a record stored as it lies in memory).
    void readBytes(char* out, qsizetype n);
    // Archive string as raw 8-bit bytes. A string stored with 16-bit characters is converted to
    // 8 bits (Latin-1; characters above 0xFF become '?').
    QByteArray readString();
    // Reads an object header and requires the new-class tag, this class name and this schema.
    void readObjectHeader(const char* className, uint16_t schema);
    // Reads a count and requires 0 <= count <= max.
    int32_t readCount(int32_t max, const char* what);

    qsizetype remaining() const { return m_end - m_p; }
    qsizetype position() const { return m_p - m_begin; }
    bool atEnd() const { return m_p == m_end; }
    // Throws ArchiveError (BytesLeft) unless the data is read to its end; the text says how many
    // bytes follow `what` (the thing just read, e.g. "the network").
    void requireEnd(const char* what) const;

private:
    void need(qsizetype n, const char* what);
    uint32_t readStringLength(bool* wide);

    const char* m_p;
    const char* m_end;
    const char* m_begin;
};

// Reads data that holds one thing and nothing more: read(reader) takes it from a reader over the
// whole of data, and bytes it leaves unread mean the data is not that thing but another that
// starts the same way (a file of another program, say), which throws ArchiveError (BytesLeft)
// before the caller uses anything read. Returns what read returns.
template <class Read>
auto ReadWhole(const QByteArray& data, const char* what, Read&& read)
{
    ArchiveReader reader(data);
    auto result = read(reader);
    reader.requireEnd(what);
    return result;
}

}  // namespace plat
