// The device library that comes with the program: EDS files registered as the EDS wizard
// registers a device, in a System folder that the build lays out in the program folder and that
// seeds the user's library on the first start (library_root.h).
#pragma once

#include <QString>

#include <string>

class CEDSLibManager;

// The icon of the devices that come with the program: the gateway's.
inline constexpr int kSeedDeviceIcon = 0;

enum class SeedOutcome { kRegistered, kThereAlready, kRefused };

// Registers the device an EDS file describes: the file must pass the registration check; it is
// copied into the library's EDS folder under its own file name and the device registered with its
// master flag and the icon. A file of that name that stands in the folder already is never
// replaced: where it holds the same bytes it is taken as it stands, else the file is refused.
// kThereAlready, with a message that says so, when the library holds the device with that
// revision already: the file is not copied, and the device keeps the EDS file it has. kRefused,
// with the reason, when the file does not pass the check, the library may not be changed or has
// no room for the device, the file's name cannot name a file of the EDS folder, is of the form of
// the library's temporary files (which a start removes), names the EDS file of a registered device
// or another file standing in the folder, or a step fails (an index file that cannot be written
// too); the library folder is then left as it was.
[[nodiscard]] SeedOutcome RegisterSeedEdsFile(CEDSLibManager& library, const QString& edsPath, int icon,
                                              std::string* message);
