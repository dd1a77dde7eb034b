// Messages about link results that the property pages and dialogs share.
#pragma once

#include <QString>

// "The device refused the request: general status 0x.., additional code 0x.." for an attribute
// error of the link library; an empty text for any other result.
QString DeviceRefusalText(int result);
