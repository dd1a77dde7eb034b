// The link to the gateway through the link library. Each call picks its family of the library's
// exports from the link selection state at the moment of the call: the plain (serial) exports
// unless the Ethernet path is chosen, then the second-dialect exports (names ending in 2) for
// the Modbus TCP model and the first-dialect exports (names beginning "EtherNet") for the others.
#pragma once

#include "device_link.h"

struct LinkSelection;

class QuenloDeviceLink : public DeviceLink {
public:
    explicit QuenloDeviceLink(const LinkSelection& selection) : m_selection(selection) {}

    bool Online() const override;
    bool SerialPath() const override;
    int ReadAttribute(const AttributePath& path, AttributeData& reply) override;
    int WriteAttribute(const AttributePath& path, const uint8_t* data, int length, AttributeData& reply) override;
    int ReadIoLength(const AttributePath& path, AttributeData& reply) override;
    int GetPollInput(int mac, LiveInputData& data) override;
    int GetCosInput(int mac, LiveInputData& data) override;
    int SetPollOutput(int mac, const std::vector<uint8_t>& bytes) override;

    enum class Family { Serial, FirstDialect, SecondDialect };
    Family CallFamily() const;

private:
    const LinkSelection& m_selection;
};
