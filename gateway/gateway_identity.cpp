/*
 * Loads the gateway identifiers from the settings profile's "Gateway" group, replacing a default
 * only with a value that parses and fits its field.
 */
#include "gateway_identity.h"

#include "platform/core/profile.h"

namespace gw {
namespace {

template <typename T>
void readValue(QSettings& s, const char* key, T* value, unsigned max)
{
    bool ok = false;
    // Base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal. A value that fails to parse or
    // exceeds max leaves the default in place, so 0x1FF for the byte-wide model code is ignored.
    const unsigned v = s.value(QLatin1String(key)).toString().toUInt(&ok, 0);
    if (ok && v <= max)
        *value = T(v);
}

}  // namespace

GatewayIdentity GatewayIdentity::Load()
{
    GatewayIdentity id;
    auto s = plat::OpenProfile();
    if (!s)
        return id;  // a profile that cannot be read: the built-in identity
    s->beginGroup(QStringLiteral("Gateway"));
    readValue(*s, "ModelCode100", &id.modelCode100, 0xFF);
    readValue(*s, "VendorId", &id.vendorId, 0xFFFF);
    readValue(*s, "SecondVendorId", &id.secondVendorId, 0xFFFF);
    readValue(*s, "ExcludedDeviceId", &id.excludedDeviceId, 0xFFFF);
    readValue(*s, "AcceptedDeviceId", &id.acceptedDeviceId, 0xFFFF);
    s->endGroup();
    return id;
}

}  // namespace gw
