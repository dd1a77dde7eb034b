/*
 * Recognises the maker's own gateways and copies a device's identity, type and vendor into the
 * wizard's registration data.
 */
#include "eds_registration.h"

bool IsMakerGateway(const NodeIdentity& id)
{
    using M = MakerDeviceNetIdentity;
    return id.vendorId == M::kVendorId && id.deviceType == M::kGatewayDeviceType &&
           (id.productCode == M::kGatewayProductCode || id.productCode == M::kModbusTcpProductCode);
}

void TakeRegistration(const EdsDeviceInfo& device, EdsWizardData& r)
{
    r.type.typeCode = device.identity.deviceType;
    r.type.name = device.productTypeText;
    r.vendor.vendorCode = device.identity.vendorId;
    r.vendor.name = device.vendorName;
    r.device.identity = device.identity;
    // Only the maker's gateways register as masters, and any other device gets 0.
    r.device.master = IsMakerGateway(device.identity) ? 1 : 0;
}
