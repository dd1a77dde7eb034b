#include "quenlo_device_link.h"

#include "druvon/shell/link_selection.h"
#include "quenlo/api/quenlo.h"

#include <algorithm>

namespace {

_DNetPath ToPath(const AttributePath& p)
{
    return _DNetPath{p.mac, p.cls, p.instance, p.attribute};
}

// The reply's bytes go straight into the caller's record, which holds any reply.
_DNetVal ReplyValue(AttributeData& reply, int length)
{
    return _DNetVal{int(reply.bytes.size()), length, reply.bytes.data()};
}

void TakeLength(AttributeData& reply, const _DNetVal& value)
{
    reply.length = std::clamp(value.length, 0, int(reply.bytes.size()));
}

// One of the three exports of an operation, by family.
template <typename Serial, typename First, typename Second, typename... Args>
int Call(QuenloDeviceLink::Family family, Serial serial, First first, Second second, Args... args)
{
    switch (family) {
    case QuenloDeviceLink::Family::Serial: return serial(args...);
    case QuenloDeviceLink::Family::SecondDialect: return second(args...);
    default: return first(args...);
    }
}

}  // namespace

QuenloDeviceLink::Family QuenloDeviceLink::CallFamily() const
{
    if (m_selection.linkMedium != 1)
        return Family::Serial;
    return m_selection.gatewayModel == LinkSelection::kModbusTcpModel ? Family::SecondDialect : Family::FirstDialect;
}

bool QuenloDeviceLink::Online() const
{
    return m_selection.isOnline != 0;
}

bool QuenloDeviceLink::SerialPath() const
{
    return CallFamily() == Family::Serial;
}

int QuenloDeviceLink::ReadAttribute(const AttributePath& path, AttributeData& reply)
{
    _DNetVal value = ReplyValue(reply, 0);
    const int result = Call(CallFamily(), ReadParam, EtherNetReadParam, EtherNetReadParam2, ToPath(path), &value);
    TakeLength(reply, value);
    return result;
}

int QuenloDeviceLink::WriteAttribute(const AttributePath& path, const uint8_t* data, int length, AttributeData& reply)
{
    // The request's data travel in the buffer that then takes the answer.
    const int n = std::clamp(length, 0, int(reply.bytes.size()));
    std::copy_n(data, n, reply.bytes.begin());
    _DNetVal value = ReplyValue(reply, n);
    const int result = Call(CallFamily(), WriteParam, EtherNetWriteParam, EtherNetWriteParam2, ToPath(path), &value);
    TakeLength(reply, value);
    return result;
}

int QuenloDeviceLink::ReadIoLength(const AttributePath& path, AttributeData& reply)
{
    // Over the serial line the length is an attribute of the node's connection.
    _DNetVal value = ReplyValue(reply, 0);
    const int result = Call(CallFamily(), ReadParam, EtherNetReadLen, EtherNetReadLen2, ToPath(path), &value);
    reply.length = value.length;
    if (SerialPath())
        TakeLength(reply, value);
    return result;
}

int QuenloDeviceLink::GetPollInput(int mac, LiveInputData& data)
{
    static_assert(std::tuple_size_v<decltype(data.values)> >= QUENLO_MAX_IO_BYTES);
    return Call(CallFamily(), ::GetPollInput, EtherNetGetPollInput, EtherNetGetPollInput2, 1, (unsigned char)mac,
                data.values.data(), &data.count);
}

int QuenloDeviceLink::GetCosInput(int mac, LiveInputData& data)
{
    return Call(CallFamily(), ::GetCosInput, EtherNetGetCosInput, EtherNetGetCosInput2, 1, (unsigned char)mac,
                data.values.data(), &data.count);
}

int QuenloDeviceLink::SetPollOutput(int mac, const std::vector<uint8_t>& bytes)
{
    std::vector<int> values(bytes.begin(), bytes.end());
    return Call(CallFamily(), ::SetPollOutput, EtherNetSetPollOutput, EtherNetSetPollOutput2, 1, (unsigned char)mac,
                values.data(), int(values.size()));
}
