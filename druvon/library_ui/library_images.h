// The pictures the device library's windows show, handed to them by the program: the 16-pixel
// list of the tree (ten fixed images, then device icon i at 10 + i) and the 48-pixel device icons
// (icon i at i). An index outside a list gives a null picture.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

struct LibraryImages {
    static constexpr int kFixedSmallImages = 10;
    static constexpr int kDeviceIcons = 36;

    // Fixed images of the tree.
    enum : int { kRootImage = 0, kGroupImage = 1, kManufacturerImage = 2, kTypeImage = 5, kTypeSelectedImage = 6 };

    QList<QPixmap> small;
    QList<QPixmap> large;
    QPixmap dragCursor;  // shown while a device is dragged over a place that takes it

    QPixmap smallImage(int index) const { return index >= 0 && index < small.size() ? small.at(index) : QPixmap(); }
    QPixmap smallDeviceIcon(int icon) const
    {
        return icon >= 0 && icon < kDeviceIcons ? smallImage(kFixedSmallImages + icon) : QPixmap();
    }
    QPixmap largeDeviceIcon(int icon) const { return icon >= 0 && icon < large.size() ? large.at(icon) : QPixmap(); }

    // A tree image with another picture while its item is selected.
    QIcon treeIcon(int normal, int selected) const
    {
        QIcon icon(smallImage(normal));
        if (selected != normal)
            icon.addPixmap(smallImage(selected), QIcon::Selected);
        return icon;
    }
};
