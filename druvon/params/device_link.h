// What the parameter page, the explicit message dialog and the live I/O dialogs ask of the link to
// the gateway: attribute reads and writes, the I/O length, poll and change-of-state input and poll
// output of one DeviceNet node. The implementation picks the link library's call family (serial,
// first or second Ethernet dialect) from the link selection state; tests stand in for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Results of the link calls, as the link library returns them.
namespace linkresult {
inline constexpr int kOk = 0;
inline constexpr int kNoReply = -1;  // no link, nothing or a wrong reply arrived
// A request the device refused: 0xFF in bits 0-7, the DeviceNet general status in bits 8-15 and
// the additional code in bits 16-23.
inline bool IsAttributeError(int result)
{
    return result > 0 && (result & 0xFF) == 0xFF;
}
inline int GeneralStatus(int result)
{
    return (result >> 8) & 0xFF;
}
inline int AdditionalCode(int result)
{
    return (result >> 16) & 0xFF;
}
}  // namespace linkresult

// A DeviceNet attribute: the node's MAC id and the object class, instance and attribute.
struct AttributePath {
    int mac = 0;
    int cls = 0;
    int instance = 0;
    int attribute = 0;
    bool operator==(const AttributePath&) const = default;
};

// The data bytes of an attribute reply. Its length travels as one byte, so 255 bytes hold any
// reply; the link never writes more than that.
struct AttributeData {
    int length = 0;
    std::array<uint8_t, 255> bytes{};
};

// The data of a node's input, one element per byte (0..255). A call that brings no data leaves
// count and values as they were.
struct LiveInputData {
    unsigned count = 0;
    std::array<int, 256> values{};
};

class DeviceLink {
public:
    virtual ~DeviceLink() = default;

    // True while the program is online (the document's online flag as the property window took it).
    virtual bool Online() const = 0;
    // True when the calls go over the serial path; false on either Ethernet dialect.
    virtual bool SerialPath() const = 0;

    // Reads an attribute; on success reply holds the device's data. Returns 0, an attribute error
    // or a failure code of the link library.
    virtual int ReadAttribute(const AttributePath& path, AttributeData& reply) = 0;
    // Writes length bytes of data (at most 255) to an attribute. On success reply holds the data
    // of the device's answer.
    virtual int WriteAttribute(const AttributePath& path, const uint8_t* data, int length, AttributeData& reply) = 0;
    // The node's I/O length: on the Ethernet path the gateway's answer puts it in reply.length;
    // on the serial path the attribute at path is read and its bytes are the number.
    virtual int ReadIoLength(const AttributePath& path, AttributeData& reply) = 0;
    virtual int GetPollInput(int mac, LiveInputData& data) = 0;
    virtual int GetCosInput(int mac, LiveInputData& data) = 0;
    // Sends the bytes as the node's poll output; returns the gateway's status byte (0 accepted)
    // or a failure code.
    virtual int SetPollOutput(int mac, const std::vector<uint8_t>& bytes) = 0;
    // A call that runs on a worker thread (the live input's) stops waiting for the gateway's reply
    // and fails at once. Called from the window's thread; nothing when no call runs.
    virtual void AbandonWait() {}
};
