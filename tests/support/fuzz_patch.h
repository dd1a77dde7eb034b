// How the fuzz targets turn their input into a damaged copy of a well-formed file (random bytes
// rarely get past a file's first large table): the first byte picks the file and whether its end
// is cut off, the next two how much of it is kept, then groups of four bytes each write a byte
// (the fourth) at a 24-bit position (the first three) of the file.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// False when the input is shorter than three bytes or no file is given.
inline bool PatchedFile(std::initializer_list<const QByteArray*> files, const uint8_t* data, size_t size,
                        QByteArray* out)
{
    if (size < 3 || files.size() == 0)
        return false;
    QByteArray image = *files.begin()[data[0] % files.size()];
    if (image.isEmpty())
        return false;
    for (size_t k = 3; k + 4 <= size; k += 4) {
        const size_t at = (data[k] | (data[k + 1] << 8) | (size_t(data[k + 2]) << 16)) % size_t(image.size());
        image[qsizetype(at)] = char(data[k + 3]);
    }
    if (data[0] & 0x80)
        image.truncate(qsizetype((data[1] | (data[2] << 8)) % (image.size() + 1)));
    *out = image;
    return true;
}
