// Where the device library lives. The installation folder holds it when its System/Index and
// System/EDS folders are there and writable; otherwise (a system-wide installation, or a program
// run from its build folder) it lives in the user's data folder, $XDG_DATA_HOME/Druvon (by default
// ~/.local/share/Druvon), with the same layout.
#pragma once

#include <QString>

// The root folder to hand to CEDSLibManager. In the user's data folder, System/Index and
// System/EDS are created when missing; when that fails the folder is still returned, and the
// store's load reports the missing index folder.
QString DefaultLibraryRoot(const QString& installFolder);
