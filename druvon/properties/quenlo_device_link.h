// The link to the gateway through the link library, as the property pages and the node dialogs
// use it. Each call goes through the program's link calls, which pick the library's family of
// exports (serial, first or second Ethernet dialect) from the link selection state at the moment
// of the call; the replies land in the caller's records, bounded by their size.
#pragma once

#include "druvon/params/device_link.h"

#include "druvon/link/link_calls.h"

class QuenloDeviceLink : public DeviceLink {
public:
    explicit QuenloDeviceLink(const LinkSelection& selection, const QuenloCalls& calls = LinkedQuenloCalls())
        : m_selection(selection), m_calls(selection, calls)
    {
    }

    bool Online() const override;
    bool SerialPath() const override;
    int ReadAttribute(const AttributePath& path, AttributeData& reply) override;
    int WriteAttribute(const AttributePath& path, const uint8_t* data, int length, AttributeData& reply) override;
    int ReadIoLength(const AttributePath& path, AttributeData& reply) override;
    int GetPollInput(int mac, LiveInputData& data) override;
    int GetCosInput(int mac, LiveInputData& data) override;
    int SetPollOutput(int mac, const std::vector<uint8_t>& bytes) override;
    void AbandonWait() override;

private:
    const LinkSelection& m_selection;
    LinkCalls m_calls;
};
