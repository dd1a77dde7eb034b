// The enciphered frame of the link commands on TCP 18801, both dialects: 0D, LEN (big-endian),
// the AES-128-CBC ciphertext of PL (big-endian, the bytes from the command on), the command, its
// parameters and zero bytes up to a whole number of 16-byte blocks, then an 8-bit sum of every
// byte before it. LEN is the ciphertext length L in the first dialect and L + 1 in the second.
// Every frame is enciphered afresh from the same key and vector (no chaining across frames).
#pragma once

#include "gateway/gateway_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenlo {

using Bytes = std::vector<uint8_t>;

enum class Dialect { First = 1, Second = 2 };

// The pair the gateway and the library share.
struct CipherKey {
    std::array<uint8_t, 16> key{};
    std::array<uint8_t, 16> iv{};
};

// Link commands (the serial line uses the same request codes).
enum LinkCommand : uint8_t {
    LINKCMD_BROWSE = 0x01,
    LINKCMD_GOODBYE = 0x03,
    LINKCMD_POLL_INPUT = 0x06,
    LINKCMD_POLL_OUTPUT = 0x07,
    LINKCMD_COS_INPUT = 0x08,
    LINKCMD_READ_ATTRIBUTE = 0x0E,
    LINKCMD_WRITE_ATTRIBUTE = 0x10,
    LINKCMD_IO_LENGTH = 0x11,
    LINKCMD_SAVE_SCAN_LIST = 0x15,
    LINKCMD_BROWSE_END = 0x99,
};
// Reply commands that differ from their request's.
inline constexpr uint8_t kWriteAttributeReply = 0x90;
inline constexpr uint8_t kSerialReadAttributeReply = 0x8E;
inline constexpr uint8_t kSerialNodeReport = 0x81;

inline constexpr uint8_t kSecuredStart = 0x0D;
// The largest ciphertext a frame may carry: the frame then fits a 1400-byte buffer.
inline constexpr size_t kMaxCipherLength = 1392;

// The 8-bit sum every frame of the gateway family carries.
using gw::Sum8;

// The frame of a body (command and parameters); empty when the body is empty or too long.
Bytes BuildSecuredFrame(Dialect dialect, const CipherKey& key, const uint8_t* body, size_t size);
inline Bytes BuildSecuredFrame(Dialect dialect, const CipherKey& key, const Bytes& body)
{
    return BuildSecuredFrame(dialect, key, body.data(), body.size());
}

// What the three header bytes say. Gateways write LEN in either form whatever the dialect, so
// both are taken: a LEN of 16k or 16k + 1 means k blocks of ciphertext.
struct SecuredHeader {
    bool valid = false;       // starts with 0D and LEN has one of the two forms, within the bound
    size_t cipherLength = 0;  // L
    size_t restSize() const { return cipherLength + 1; }  // the bytes after the header: ciphertext and sum
};
SecuredHeader ReadSecuredHeader(const uint8_t* header);

// Whether a whole frame's last byte is its sum: the 8-bit sum of the header and the ciphertext.
bool SecuredSumRight(const uint8_t* frame, size_t size);

enum class SecuredError {
    None,
    NotAFrame,    // the header is not one (see ReadSecuredHeader), or the size is not 3 + L + 1
    BadPlainLength,  // PL is 0, or PL + 2 exceeds the ciphertext
};
// Deciphers a whole frame (header, ciphertext, sum; the sum is not judged here) and gives the
// PL bytes from the command on.
SecuredError OpenSecuredFrame(const CipherKey& key, const uint8_t* frame, size_t size, Bytes* body);
inline SecuredError OpenSecuredFrame(const CipherKey& key, const Bytes& frame, Bytes* body)
{
    return OpenSecuredFrame(key, frame.data(), frame.size(), body);
}

}  // namespace quenlo
