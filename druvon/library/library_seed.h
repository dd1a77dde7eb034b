// The device library that comes with the program: EDS files registered as the EDS wizard
// registers a device, in a System folder that the build lays out in the program folder and that
// seeds the user's library on the first start (library_root.h).
#pragma once

#include <QString>

#include <string>

class CEDSLibManager;

// The icon of the devices that come with the program: the gateway's.
inline constexpr int kSeedDeviceIcon = 0;

// Registers the device an EDS file describes: the file must pass the registration check; it is
// copied into the library's EDS folder under its own file name (an older copy of that name is
// replaced) and the device registered with its master flag and the icon. Registering a device
// that is there already changes nothing. False, with the reason, when any step fails.
bool RegisterSeedEdsFile(CEDSLibManager& library, const QString& edsPath, int icon, std::string* error);
