// The application's device image lists. Their indexes are a contract with the library records and
// the library tree: the 48-pixel lists hold device icon i at index i; the 16-pixel list holds the
// tree's ten fixed images first, then device icon i at index i + 10.
#pragma once

#include "druvon/document/diagram_images.h"

#include <QList>
#include <QPixmap>

class ImageList {
public:
    int count() const { return int(m_images.size()); }
    // The image at the index; a null pixmap outside the list.
    QPixmap image(int index) const { return index >= 0 && index < count() ? m_images.at(index) : QPixmap(); }
    void add(const QPixmap& image) { m_images.append(image); }
    // Adds every square image of a strip, left to right.
    void addStrip(const QPixmap& strip);

private:
    QList<QPixmap> m_images;
};

struct DeviceImageLists {
    static constexpr int kDeviceIcons = 36;
    static constexpr int kFixedSmallImages = 10;

    ImageList large;         // 48 x 48: device icon i at i
    ImageList diagram;       // 48 x 48: the same icons, for the network diagram
    ImageList unknown;       // 48 x 48: one image, a device without library record
    ImageList onlineMarks;   // 16 x 16: 0 not connected, 1 identity mismatch
    ImageList small;         // 16 x 16: ten fixed tree images, then device icon i at 10 + i

    // Builds every list from the program's pictures.
    void load();
    // The 16-pixel image of device icon i.
    QPixmap smallDeviceIcon(int icon) const { return small.image(kFixedSmallImages + icon); }
    // The pictures the network diagram draws with: the diagram list, the unknown device, the
    // online marks.
    DiagramImages ForDiagram() const;
};
