/*
 * Turns an attribute-error link result into a line of text giving the device's general status and
 * additional code, each as two uppercase hex digits.
 */
#include "link_messages.h"

#include "druvon/params/device_link.h"

QString DeviceRefusalText(int result)
{
    if (!linkresult::IsAttributeError(result))
        return {};
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("The device refused the request: general status 0x%1, additional code 0x%2.")
        .arg(hex(linkresult::GeneralStatus(result)), hex(linkresult::AdditionalCode(result)));
}
