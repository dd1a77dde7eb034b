// Where the device library lives: always in the user's data folder, $XDG_DATA_HOME/Druvon (by
// default ~/.local/share/Druvon), so that a new build or installation of the program never takes
// a user's library with it. On the first start, when that folder holds no System folder yet, the
// System folder that comes with the program (its index files and EDS files) seeds it; without
// one, the library starts empty.
#pragma once

#include <QString>

// The root folder to hand to CEDSLibManager, with its System/Index and System/EDS folders made
// (seeded on the first start from programFolder's System folder). The seed is laid out beside the
// library, in a staging folder that the start holds locked, and moved into place only once copied
// whole. Anything of the seed that cannot be copied refuses it whole: its System, Index or EDS
// folder missing, a link to nowhere or a file, and in the Index and EDS folders, which hold files
// only, anything but a regular file (or a link to one) that can be read, such as a folder or a
// named pipe in a file's place. Only a program folder with nothing at its System place has nothing
// to copy. Every start tries again, so *problem then names what is wrong in the program folder and
// says that the library stays empty until it is mended (or the programs are installed again). A
// start that finds the library put in place meanwhile by another first start uses it; staging
// folders that no running start holds were left by a start that was killed and are removed. When
// the library's own folders cannot be made or written, *problem says why and that the next start
// tries again (the root is returned all the same, and nothing half-copied stays); a file or a link
// to nowhere in the place of one of the user's folders is left as it is, and *problem names it.
QString DefaultLibraryRoot(const QString& programFolder, QString* problem = nullptr);
