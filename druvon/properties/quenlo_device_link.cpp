#include "quenlo_device_link.h"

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

int ReplyLength(const AttributeData& reply, const _DNetVal& value)
{
    return std::clamp(value.length, 0, int(reply.bytes.size()));
}

static_assert(std::tuple_size_v<decltype(LiveInputData::values)> >= QUENLO_MAX_IO_BYTES,
              "the input calls fill up to QUENLO_MAX_IO_BYTES values");

}  // namespace

bool QuenloDeviceLink::Online() const
{
    return m_selection.isOnline != 0;
}

bool QuenloDeviceLink::SerialPath() const
{
    return FamilyOf(m_selection) == LinkFamily::Serial;
}

int QuenloDeviceLink::ReadAttribute(const AttributePath& path, AttributeData& reply)
{
    _DNetVal value = ReplyValue(reply, 0);
    const int result = m_calls.ReadAttribute(ToPath(path), &value);
    reply.length = ReplyLength(reply, value);
    return result;
}

int QuenloDeviceLink::WriteAttribute(const AttributePath& path, const uint8_t* data, int length, AttributeData& reply)
{
    // The request's data travel in the buffer that then takes the answer.
    const int n = std::clamp(length, 0, int(reply.bytes.size()));
    std::copy_n(data, n, reply.bytes.begin());
    _DNetVal value = ReplyValue(reply, n);
    const int result = m_calls.WriteAttribute(ToPath(path), &value);
    reply.length = ReplyLength(reply, value);
    return result;
}

int QuenloDeviceLink::ReadIoLength(const AttributePath& path, AttributeData& reply)
{
    // Over the Ethernet path the gateway's answer is the length itself; over the serial line it is
    // the connection's attribute, whose bytes land in the record.
    _DNetVal value = ReplyValue(reply, 0);
    const int result = m_calls.ReadIoLength(ToPath(path), &value);
    reply.length = SerialPath() ? ReplyLength(reply, value) : value.length;
    return result;
}

int QuenloDeviceLink::GetPollInput(int mac, LiveInputData& data)
{
    return m_calls.ReadPollInput((unsigned char)mac, data.values.data(), &data.count);
}

int QuenloDeviceLink::GetCosInput(int mac, LiveInputData& data)
{
    return m_calls.ReadCosInput((unsigned char)mac, data.values.data(), &data.count);
}

int QuenloDeviceLink::SetPollOutput(int mac, const std::vector<uint8_t>& bytes)
{
    std::vector<int> values(bytes.begin(), bytes.end());
    return m_calls.WritePollOutput((unsigned char)mac, values.data(), int(values.size()));
}

void QuenloDeviceLink::AbandonWait()
{
    m_calls.AbandonWait();
}
