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
// whole: anything of the seed that cannot be read fails it (its System, Index or EDS folder
// missing, a link to nowhere or a file too; only a program folder with nothing at its System place
// has nothing to copy), and the next start tries again. A start that finds the library put in
// place meanwhile by another first start uses it; staging folders that no running start holds were
// left by a start that was killed and are removed. When the library's folders cannot be made or
// seeded, *problem says why and that the library is empty (the root is returned all the same, and
// nothing half-copied stays); a file or a link to nowhere in the place of one of the user's folders
// is left as it is, and *problem names it.
QString DefaultLibraryRoot(const QString& programFolder, QString* problem = nullptr);
